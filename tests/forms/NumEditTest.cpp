// The numeric edit box as a widget, in the Brazilian number format.
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "NumEdit.h"

namespace {

// Replaces the sound with a counter, so a test can tell a refused key or a refused exit from a
// silent one. The constructors are taken over unchanged.
class CountingNumEdit : public TNumEdit {
public:
    using TNumEdit::TNumEdit;
    int beeps = 0;

protected:
    void beep() override { ++beeps; }
};

// Two boxes share a window, and moving the focus between them drives the tests, since the numeric
// box reformats, selects and checks its range on focus changes. The default locale belongs to the
// whole process, so it is set before the box is built and put back after each test.
class NumEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        auto* layout = new QVBoxLayout(&window);
        edit = new CountingNumEdit(&window);
        edit->setObjectName(QStringLiteral("NumEdit1"));
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // hasFocus() is true only in an active window, so the focus checks would fail without this
        // wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { QLocale::setDefault(m_previous); }

    void enter() {
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void leave() {
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    // Parent and owner of both boxes, so the raw pointers below need no delete.
    QWidget window;
    CountingNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    QLocale m_previous;
};

TEST_F(NumEditTest, TypedNumberIsShownFormattedWhenUnfocusedAndPlainWhenFocused) {
    enter();
    QTest::keyClicks(edit, QStringLiteral("1234.5"));  // the point is typed as the decimal separator
    EXPECT_EQ(edit->text(), QStringLiteral("1234,5"));
    leave();
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->FormattedText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(edit->Alignment(), TNumEdit::taRightJustify);
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5);
    enter();
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->beeps, 0);
}

TEST_F(NumEditTest, ValueOutOfRangeKeepsTheFocus) {
    int outOfRange = 0;
    int exits = 0;
    edit->setMinValue(1);
    edit->setMaxValue(10);
    edit->setOnOutOfRange([&](TNumEdit* sender) {
        EXPECT_EQ(sender, edit);
        ++outOfRange;
    });
    QObject::connect(edit, &TNumEdit::exited, [&] { ++exits; });
    // setValue takes a number outside 1 to 10; the check comes when the focus leaves.
    edit->setValue(11);
    enter();
    leave();
    EXPECT_EQ(outOfRange, 1);
    // The exited signal belongs to an exit that goes through, so a refused one must not send it.
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("11,00"));

    // Without a handler the box beeps; in range it lets the focus go.
    edit->setOnOutOfRange(nullptr);
    leave();
    EXPECT_EQ(edit->beeps, 1);
    EXPECT_TRUE(edit->hasFocus());
    edit->setValue(10);
    leave();
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(exits, 1);
}

TEST_F(NumEditTest, FirstClickSelectsTheWholeNumber) {
    edit->setValue(42.5);
    // The focus has to be elsewhere first, so that the click is what brings it in.
    leave();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("42,50"));
    // A second click places the caret.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    EXPECT_TRUE(edit->selectedText().isEmpty());
}

TEST_F(NumEditTest, RefusedKeysBeepAndChangeNothing) {
    edit->setDecimals(0);
    enter();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Comma, Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_A, Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_Return, Qt::NoModifier);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    // A character typed with Ctrl+Alt (AltGr) is still a character for the filter.
    QKeyEvent altGr(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("€"));
    QApplication::sendEvent(edit, &altGr);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    // One beep each for the comma, which 0 decimals rule out, the letter, Enter, Ctrl+Z and the
    // euro sign.
    EXPECT_EQ(edit->beeps, 5);
}

TEST_F(NumEditTest, DecimalsAndValueNormaliseTheText) {
    edit->setText(QStringLiteral("abc12"));  // as a paste would leave it
    EXPECT_DOUBLE_EQ(edit->Value(), 12);
    edit->setDecimals(3);
    // Changing the decimals rewrites the text from its value, so 12 replaces "abc12" and gains
    // three places.
    EXPECT_EQ(edit->text(), QStringLiteral("12,000"));
    edit->setShowSeparator(false);
    edit->setValue(-98765.4321);
    EXPECT_EQ(edit->text(), QStringLiteral("-98765,432"));
    EXPECT_EQ(edit->FormattedText(), QStringLiteral("-98765,432"));
    edit->setText(QStringLiteral("NumEdit1"));
    // The text equals the object name given in SetUp, so it reads as 0 and not as the 1 its digit
    // would give.
    EXPECT_DOUBLE_EQ(edit->Value(), 0);
}

}  // namespace

// The date field as a clerk uses it: a typed date always replaces the one shown,
// and a year outside the plant's calendar is no date.
#include <functional>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "DateEdit.h"
#include "GTestQt.h"

namespace {

using ui::DateEdit;

class DateEditTest : public ::testing::Test {
protected:
    // The window has to be active before a test starts, since a widget gets the keyboard focus
    // only in an active window; a failed ASSERT here keeps the test body from running. The focus
    // then goes to the other widget, so the date field starts without it.
    void SetUp() override {
        window.resize(300, 100);
        edit = new DateEdit(&window);
        edit->setGeometry(10, 10, 150, 24);
        other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(10, 50, 50, 24);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }

    // The window owns both children and deletes them with itself, so the two pointers below are
    // not deleted here.
    QWidget window;
    DateEdit* edit = nullptr;
    QWidget* other = nullptr;
};

TEST_F(DateEditTest, ATypedDateReplacesTheOneShownHoweverTheFieldWasReached) {
    // Where the clerk puts the mouse or the focus inside 15/12/2026 before typing 13122026.
    const struct {
        const char* name;
        std::function<void(DateEdit*)> reach;
    } cases[] = {
        {"double-click on the year", [](DateEdit* e) { QTest::mouseDClick(e, Qt::LeftButton, {}, QPoint(60, 12)); }},
        {"click inside the day", [](DateEdit* e) { QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(12, 12)); }},
        {"click inside the year while focused",
         [](DateEdit* e) {
             e->setFocus(Qt::TabFocusReason);
             QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(60, 12));
         }},
        {"focus by the window", [](DateEdit* e) { e->setFocus(Qt::OtherFocusReason); }},
        {"focus by Tab", [](DateEdit* e) { e->setFocus(Qt::TabFocusReason); }},
    };
    for (const auto& c : cases) {
        // The focus leaves the field first, so each case has to bring it back by its own route and
        // nothing selected by the case before counts.
        other->setFocus();
        edit->setDate(QDate(2026, 12, 15));
        c.reach(edit);
        EXPECT_TRUE(edit->hasFocus()) << c.name;
        // The whole text being selected is what lets the first digit typed replace the old date;
        // 13122026, typed without slashes, must then read as 13/12/2026.
        EXPECT_EQ(edit->selectedText(), QStringLiteral("15/12/2026")) << c.name;
        QTest::keyClicks(edit, QStringLiteral("13122026"));
        EXPECT_EQ(edit->date(), QDate(2026, 12, 13)) << c.name << ": " << edit->text().toStdString();
    }
}

// There is no text to select here, so a click far to the right, at x = 60, must still let 14122026
// fill the day first.
TEST_F(DateEditTest, AClickInABlankFieldStillTypesFromTheFirstDigit) {
    edit->clear();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(60, 12));
    QTest::keyClicks(edit, QStringLiteral("14122026"));
    EXPECT_EQ(edit->date(), QDate(2026, 12, 14));
}

// The rows sit on both sides of each limit: 31/12/1899 is refused and 01/01/1900 taken, 31/12/2099
// taken and 01/01/2100 refused. 31/02/2026 has a good year but no such day, 1412 is unfinished,
// and nothing typed is Blank, not Invalid.
TEST_F(DateEditTest, YearsOutsideTheCalendarAreRefusedLikeAnImpossibleDate) {
    const struct {
        const char* typed;
        DateEdit::State state;
    } cases[] = {
        {"01011312", DateEdit::State::Invalid}, {"31121899", DateEdit::State::Invalid},
        {"01011900", DateEdit::State::Valid},   {"31122099", DateEdit::State::Valid},
        {"01012100", DateEdit::State::Invalid}, {"31022026", DateEdit::State::Invalid},
        {"1412", DateEdit::State::Invalid},     {"", DateEdit::State::Blank},
    };
    for (const auto& c : cases) {
        edit->clear();
        edit->setFocus(Qt::OtherFocusReason);
        // Typing starts at the first position, wherever clearing and focusing left the cursor.
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->state(), c.state) << c.typed;
        EXPECT_EQ(edit->date().isValid(), c.state == DateEdit::State::Valid) << c.typed;
    }
}

}  // namespace

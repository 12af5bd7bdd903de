// The base window: its tool strip, the Enter rule in every kind of control, and
// the provider flags of a dataset's fields.
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "C_Global_Form7.h"
#include "Error.h"
#include "GTestQt.h"

namespace {

// Counts the key presses that reach a control past the window's key preview.
class KeyCounter : public QObject {
public:
    int enters = 0;

protected:
    // It only watches: returning false lets every event go on to the control.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ++enters;
            }
        }
        return false;
    }
};

// Shows an active window with four controls, each watched by the counter, so that a test can tell
// both where the focus went and whether the key reached the control.
class EnterRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.setClientSize(400, 300);
        auto* layout = new QVBoxLayout(form.clientArea());
        // Qt's default tab order is the order of creation, so creating the controls as first,
        // memo, grid, last sets the path that Enter is expected to follow.
        first = new QLineEdit(form.clientArea());
        first->setObjectName(QStringLiteral("first"));
        memo = new QPlainTextEdit(form.clientArea());
        memo->setObjectName(QStringLiteral("memo"));
        grid = new QTableView(form.clientArea());
        grid->setObjectName(QStringLiteral("grid"));
        model.setRowCount(2);
        model.setColumnCount(3);
        grid->setModel(&model);
        grid->setColumnHidden(1, true);  // shown columns: 0 and 2
        last = new QLineEdit(form.clientArea());
        last->setObjectName(QStringLiteral("last"));
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(memo),
                           static_cast<QWidget*>(grid), static_cast<QWidget*>(last)}) {
            layout->addWidget(w);
            w->installEventFilter(&counter);
        }
        form.show();
        form.activateWindow();
        // Keyboard focus is only dependable in an active window; a failed assertion in SetUp keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    TCF_Global_Form7 form;
    QStandardItemModel model;
    // The controls are children of the client area, which deletes them; these pointers own
    // nothing.
    QLineEdit* first = nullptr;
    QPlainTextEdit* memo = nullptr;
    QTableView* grid = nullptr;
    QLineEdit* last = nullptr;
    KeyCounter counter;
};

TEST_F(EnterRuleTest, EnterMovesToTheNextTabStopAndNeverReachesTheControl) {
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"first", "memo"},  // single-line box
        {"memo", "grid"},   // multi-line box: no new line
        {"last", "first"},  // last tab stop wraps to the first
    };
    // A line edit emits returnPressed when it handles Enter itself, so a count of 0 shows that the
    // key was stopped before the box acted on it.
    int returnsPressed = 0;
    QObject::connect(first, &QLineEdit::returnPressed, [&] { ++returnsPressed; });
    QObject::connect(last, &QLineEdit::returnPressed, [&] { ++returnsPressed; });
    // With text in the memo, an Enter that got through would show as an added line break.
    memo->setPlainText(QStringLiteral("abc"));
    for (const auto& c : cases) {
        auto* from = form.findChild<QWidget*>(QLatin1String(c.from));
        // Each case sets its own starting focus, so it does not depend on where the case before it
        // ended.
        from->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), from) << c.from;
        QTest::keyClick(from, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.to)) << c.from;
    }
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("abc"));
    EXPECT_EQ(returnsPressed, 0);
    EXPECT_EQ(counter.enters, 0);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(EnterRuleTest, EnterInAGridMovesTheSelectedColumnAndTheGridStillGetsIt) {
    grid->setFocus(Qt::OtherFocusReason);
    // Starts in the second row at column 0. With column 1 hidden, two Enters go from 0 to 2 and
    // back to 0, and the row must stay the same.
    grid->setCurrentIndex(model.index(1, 0));
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_EQ(grid->currentIndex().column(), 2);  // the hidden column is skipped
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 0);  // from the last shown column back to the first
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // Unlike in the text boxes, the window acts on the key and still passes it on, so both presses
    // are counted.
    EXPECT_EQ(counter.enters, 2);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_TRUE(form.isVisible());  // an Enter the grid ignores does not close the window
}

TEST(GlobalFormTest, ToolStripAndFrame) {
    TCF_Global_Form7 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("<Inserir um Título>"));
    for (const char* name : {"Panel_ToolBar", "Panel_TopToolBar", "ToolBar1", "Bevel_Panel",
                             "Panel_Separator_1", "Template_Separator1"}) {
        EXPECT_NE(form.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    }
    EXPECT_EQ(form.Panel_ToolBar->height(), 37);
    EXPECT_EQ(form.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    form.setClientSize(300, 200);
    // Equal minimum and maximum sizes mean that setClientSize also fixes the window's size.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    // The arguments are the current position and the number of columns. With 3 columns, 0 goes to
    // 1, the last position 2 wraps to 0, and 5, beyond the end, gives 0 as well.
    EXPECT_EQ(TCF_Global_Form7::nextGridColumn(0, 3), 1);
    EXPECT_EQ(TCF_Global_Form7::nextGridColumn(2, 3), 0);
    EXPECT_EQ(TCF_Global_Form7::nextGridColumn(5, 3), 0);
}

using data::ProviderFlag;
using data::ProviderFlags;

// Three required fields that start with the same flags, so each later difference comes from the
// call under test. InKey is left out at first and Hidden is set, which makes both gaining and
// losing a flag visible.
struct FlagsDataset {
    data::Dataset ds;
    FlagsDataset() {
        for (const char* name : {"A", "B", "C"}) {
            data::Field& f = ds.addField(QLatin1String(name), QMetaType(QMetaType::Int));
            f.setProviderFlags(ProviderFlag::InUpdate | ProviderFlag::InWhere | ProviderFlag::Hidden);
            f.setRequired(true);
        }
        ds.activate();
    }
    ProviderFlags flags(const char* name) { return ds.fieldByName(QLatin1String(name)).providerFlags(); }
};

TEST(GlobalFormTest, SetFlagKeyMarksTheKeyFieldsAndTakesTheOthersOutOfTheWhereClause) {
    // A key field gains InKey, keeps InWhere and loses Hidden; the other fields lose only InWhere.
    const ProviderFlags key = ProviderFlag::InUpdate | ProviderFlag::InWhere | ProviderFlag::InKey;
    const ProviderFlags other = ProviderFlag::InUpdate | ProviderFlag::Hidden;
    const ProviderFlags untouched = ProviderFlag::InUpdate | ProviderFlag::InWhere | ProviderFlag::Hidden;
    // An empty list changes nothing, while a list that matches no field still takes InWhere from
    // all three. The name "a" matches nothing here, although fieldByName would find field A by it.
    const struct {
        QStringList keys;
        ProviderFlags a, b, c;
    } cases[] = {
        {{"A"}, key, other, other},
        {{"A", "B"}, key, key, other},  // a compound key stays whole in the WHERE clause
        {{"a"}, other, other, other},   // letter case counts
        {{"X"}, other, other, other},   // unknown names are ignored
        {{}, untouched, untouched, untouched},
    };
    for (const auto& c : cases) {
        // A new dataset for each case, because the flags set by one call would carry over into the
        // next.
        FlagsDataset d;
        TCF_Global_Form7::SetFlagKey(d.ds, c.keys);
        EXPECT_EQ(d.flags("A"), c.a) << c.keys.join(u',').toStdString();
        EXPECT_EQ(d.flags("B"), c.b) << c.keys.join(u',').toStdString();
        EXPECT_EQ(d.flags("C"), c.c) << c.keys.join(u',').toStdString();
    }
}

TEST(GlobalFormTest, SetFlagFieldGivesExactlyTheFlagsAndStopsAtAnUnknownName) {
    FlagsDataset d;
    // An empty set clears the flags of the named fields and also makes them not required; C is not
    // named and stays required.
    TCF_Global_Form7::SetFlagField(d.ds, {"A", "B"}, {});
    EXPECT_EQ(d.flags("A"), ProviderFlags());
    EXPECT_FALSE(d.ds.fieldByName(QStringLiteral("B")).required());
    EXPECT_TRUE(d.ds.fieldByName(QStringLiteral("C")).required());

    FlagsDataset e;
    try {
        // The names are handled in list order and nothing is undone: A already has its new flags
        // when X raises, and B, listed after X, is not reached.
        TCF_Global_Form7::SetFlagField(e.ds, {"A", "X", "B"}, ProviderFlag::InKey);
        ADD_FAILURE() << "an unknown field name must raise";
    } catch (const data::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Field 'X' not found"));
    }
    EXPECT_EQ(e.flags("A"), ProviderFlags(ProviderFlag::InKey));
    EXPECT_NE(e.flags("B"), ProviderFlags(ProviderFlag::InKey));
}

}  // namespace

// The single-selection lookup on the real server: ordering by a heading and
// searching keep each other, ROWID, the plain style, the lone row and the ways
// of closing.
#include <functional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "C_PesquisaGlobal7.h"
#include "CloseDialogHelper.h"
#include "DatasetModel.h"
#include "GTestQt.h"
#include "LookupTestSupport.h"

namespace {

// Code order and name order differ on purpose: by "Código" the names run Sala, Câmara Fria,
// Antecâmara, Doca, and by "Nome" they run Antecâmara, Câmara Fria, Doca, Sala, so a list shows
// which order is in force. ROWID comes first, which makes "Nome" field 3 where fields count from 1
// and column 2 where the model counts from 0.
const QString kRows = QStringLiteral(
    "SELECT v.rid AS \"ROWID\", v.codigo \"Código\", v.nome \"Nome\" "
    "FROM (VALUES ('AAA1', 1, 'Sala'), ('AAA2', 2, 'Câmara Fria'), ('AAA3', 3, 'Antecâmara'), ('AAA4', 4, "
    "'Doca')) "
    "AS v(rid, codigo, nome)");

class PesquisaSingleTest : public LookupDatabaseTest {
protected:
    void SetUp() override {
        d = F_PesquisaGlobal7;
        // A fatal failure here ends SetUp before the pointer is used, and googletest then skips
        // the test body.
        ASSERT_NE(d, nullptr);
        d->Word_Search->clear();
        // The ordering test expects Upper(...) and '%ÂMARA%' for the typed "âmara", so the case
        // option is set here and not left to an earlier use of the dialog.
        d->RadioMaiuscula->setChecked(true);
    }

    // Opens the dialog; `action` runs once it is shown, then the helper closes it
    // (cancelling) unless the action did.
    QVariant open(const QString& sql, int resultField, int defaultField, pgStyle style,
                  const QString& orderField, const std::function<void()>& action = {},
                  bool* shown = nullptr) {
        // The helper has to exist before Open, which returns only once the dialog has closed;
        // whatever a test does to the open dialog must go through `action`.
        ui::CloseDialogHelper helper([&](QDialog&) {
            if (action) {
                action();
            }
        });
        const QVariant value = d->Open(sql, resultField, defaultField, 3, style, orderField);
        // Lets a test assert that the dialog really came up; had it not, the variables that
        // `action` fills would just keep their initial values.
        if (shown) {
            *shown = helper.handled();
        }
        EXPECT_TRUE(helper.error().isEmpty()) << helper.error().toStdString();
        return value;
    }

    // A column of the rows the grid lists now.
    QStringList listed(int column) const {
        // Reads the model and not the view, so a hidden column still counts: column 0 is ROWID and
        // column 2 is "Nome" for kRows.
        QStringList values;
        for (int r = 0; r < d->DataSource1->rowCount(); ++r) {
            values.append(d->DataSource1->data(d->DataSource1->index(r, column)).toString());
        }
        return values;
    }

    // The module-wide dialog, borrowed from F_PesquisaGlobal7 and not deleted here.
    TF_PesquisaGlobal7* d = nullptr;
};

// Each step changes one thing, the word or the order, and copies the list at once, because the
// next step replaces the rows.
TEST_F(PesquisaSingleTest, OrderingKeepsTheSearchAndSearchingKeepsTheOrder) {
    QStringList firstList, searched, ordered, searchedAgain;
    QStringList orderedStatement;
    open(kRows, 2, 3, pgWordSearch, QStringLiteral("Código"), [&] {
        firstList = listed(2);
        d->Word_Search->setText(QStringLiteral("âmara"));
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
        searched = listed(2);
        // The heading is clicked with the search still in force: the two rows found swap places
        // and Sala and Doca stay out.
        d->DBGrid1TitleClick(2);  // "Nome"
        ordered = listed(2);
        orderedStatement = d->statement();
        // All four names contain an "a", so this search brings every row back and only the order
        // by "Nome" is left to see. It goes through the action, where the first search used the
        // Return key.
        d->Word_Search->setText(QStringLiteral("a"));
        d->Pesquisar1->trigger();
        searchedAgain = listed(2);
    });
    EXPECT_EQ(firstList, QStringList({"Sala", "Câmara Fria", "Antecâmara", "Doca"}));
    EXPECT_EQ(searched, QStringList({"Câmara Fria", "Antecâmara"}));
    EXPECT_EQ(ordered, QStringList({"Antecâmara", "Câmara Fria"}));
    EXPECT_EQ(orderedStatement, QStringList({"SELECT * FROM (", kRows, ") T", "/* Clausula WHERE */",
                                             "WHERE Upper(CAST(\"Nome\" AS TEXT)) LIKE '%ÂMARA%' ESCAPE '' ",
                                             "/* Clausula ORDER BY */", "ORDER BY \"Nome\""}));
    EXPECT_EQ(searchedAgain, QStringList({"Antecâmara", "Câmara Fria", "Doca", "Sala"}));
    EXPECT_EQ(d->statement().last(), QStringLiteral("ORDER BY \"Nome\""));
}

// Result field 1 is ROWID itself, so the value comes from a column that the user neither sees nor
// can choose to search.
TEST_F(PesquisaSingleTest, RowIdIsHiddenAndNotSearchedButCanBeReturned) {
    QStringList fields;
    QString selectedField;
    bool rowIdHidden = false;
    bool shown = false;
    const QVariant value = open(
        kRows, 1, 3, pgWordSearch, QString(),
        [&] {
            for (int i = 0; i < d->ComboBox1->count(); ++i) {
                fields.append(d->ComboBox1->itemText(i));
            }
            selectedField = d->ComboBox1->currentText();
            rowIdHidden = d->DBGrid1->isColumnHidden(0);
            d->DBGrid1->setFocus();
            // Row 2 counts from 0 and is the third one, code 3, whose ROWID is AAA3. Column 1 is
            // the first visible column, as column 0 is hidden.
            d->DBGrid1->setCurrentIndex(d->DataSource1->index(2, 1));
            QTest::keyClick(d->DBGrid1, Qt::Key_Return);
        },
        &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(fields, QStringList({"Código", "Nome"}));
    EXPECT_EQ(selectedField, QStringLiteral("Nome"));  // the third field, counted with ROWID
    EXPECT_TRUE(rowIdHidden);
    EXPECT_EQ(value, QVariant(QStringLiteral("AAA3")));
}

// Result field 3 returns the name. The list opens ordered by it with Antecâmara current, so one
// Down and Return give Câmara Fria.
TEST_F(PesquisaSingleTest, PlainListHasNoSearchAndReturnsTheCurrentRow) {
    bool gridFocused = false;
    bool searchHidden = false;
    QStringList before;
    QStringList names;
    const QVariant value = open(kRows, 3, 2, pgSingle, QStringLiteral("Nome"), [&] {
        gridFocused = QApplication::focusWidget() == d->DBGrid1;
        searchHidden = d->Panel1->isHidden() && d->B_Localiza->isHidden();
        // Taken before F3 and compared after closing: a search would have rebuilt the statement.
        before = d->statement();
        QTest::keyClick(d->DBGrid1, Qt::Key_F3);
        names = listed(2);
        QTest::keyClick(d->DBGrid1, Qt::Key_Down);
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    });
    EXPECT_TRUE(gridFocused);
    EXPECT_TRUE(searchHidden);
    EXPECT_EQ(d->statement(), before);  // F3 did not search
    EXPECT_EQ(names, QStringList({"Antecâmara", "Câmara Fria", "Doca", "Sala"}));
    EXPECT_EQ(value, QVariant(QStringLiteral("Câmara Fria")));
}

TEST_F(PesquisaSingleTest, ASearchLeavingOneRowClosesTheDialogWithIt) {
    bool closedByItself = false;
    // Only code 4 matches "doca", and result field 2 is the code, hence the 4 expected.
    const QVariant value = open(kRows, 2, 3, pgWordSearch, QString(), [&] {
        d->Word_Search->setText(QStringLiteral("doca"));
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
        // Looked at inside the action, since the helper closes a dialog that is still open
        // afterwards and would hide the difference.
        closedByItself = !d->isVisible();
    });
    EXPECT_TRUE(closedByItself);
    EXPECT_EQ(value.toInt(), 4);
}

TEST_F(PesquisaSingleTest, EveryOtherWayOfClosingReturnsNull) {
    // Yields a column but no rows, so accepting the dialog has no current row to take a value
    // from.
    const QString none = QStringLiteral("SELECT 1 AS k WHERE false");
    // A double click on an empty list accepts it, with nothing to return.
    bool accepted = false;
    QVariant value = open(none, 1, 1, pgSingle, QString(), [&] {
        QTest::mouseDClick(d->DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // Accepted together with a null value: a caller can't tell this from a cancel by the
        // returned value alone.
        accepted = d->result() == QDialog::Accepted && !d->isVisible();
    });
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(value.isNull());

    // Escape, the cancel button and closing the window must all end as Rejected. The focused
    // widget is looked up when the lambda runs, once the dialog has the focus.
    const std::function<void()> closings[] = {
        [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
        [&] { d->B_Cancela->click(); },
        [&] { d->close(); },
    };
    for (const auto& closing : closings) {
        bool closed = false;
        value = open(kRows, 2, 3, pgWordSearch, QString(), [&] {
            closing();
            // Checked before the action returns, because the helper's own cancel would also leave
            // the dialog hidden and rejected.
            closed = !d->isVisible() && d->result() == QDialog::Rejected;
        });
        EXPECT_TRUE(closed) << "the dialog stayed open";
        EXPECT_TRUE(value.isNull());
    }
}

}  // namespace

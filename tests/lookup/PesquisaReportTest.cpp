// The multi-selection lookup on the real server: searching, the active filter,
// ticks, the lone row, the keys and the parameter reset.
#include <functional>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "C_PesquisaGlobal7Report.h"
#include "CloseDialogHelper.h"
#include "DatasetModel.h"
#include "Error.h"
#include "GTestQt.h"
#include "LookupTestSupport.h"

namespace {

using Dialog = TF_PesquisaGlobal7Report;

// Drives the multi-selection dialog against the test database with key strokes and clicks. A test
// calls prepare() to set the statement and the search controls, then open(), which blocks while
// its action works inside the shown dialog. The action copies what listed(), ticks() or the
// widgets show into local variables, and the test checks them after the dialog has closed. The
// dialog is one object for the whole suite, so SetUp puts its state back, and prepare() has to
// come before each open(), because a call ends by resetting the parameters.
class PesquisaReportTest : public LookupDatabaseTest {
protected:
    void SetUp() override {
        d = F_PesquisaGlobal7Report;
        ASSERT_NE(d, nullptr);
        d->Word_Search->clear();
        d->RadioMaiuscula->setChecked(true);
        // The dialog never resets this itself. A test that sets it to 1 would otherwise make later
        // tests receive descriptions in place of keys.
        d->ResultField = 0;
        d->LimparParametros();
    }

    // Sets up a call on the chambers-like statement with the given search.
    void prepare(const QString& text, QRadioButton* letterCase = nullptr, const QString& sql = kChambers) {
        // Set again for each call, since the previous one left the statement empty.
        d->parametrosPesquisa.Sql = sql;
        d->parametrosPesquisa.utilizaMultiplasSelecao = true;
        d->Word_Search->setText(text);
        (letterCase ? letterCase : d->RadioMaiuscula)->setChecked(true);
    }

    // Tells the ways out apart: shown is false when a row was taken without opening the window,
    // keys has no value after a cancel, and an empty list means accepted with nothing ticked.
    struct Outcome {
        bool shown = false;
        std::optional<QStringList> keys;
    };
    // Opens the dialog; `action` runs once it is shown, then the helper closes it
    // with `closeWith` unless the action did.
    Outcome open(const std::function<void()>& action = {}, int closeWith = QDialog::Rejected) {
        // Has to exist before Open, which does not return until the dialog is done; the helper
        // then runs the action from inside that wait.
        ui::CloseDialogHelper helper(
            [&](QDialog&) {
                // Calling an empty std::function throws, and tests that need no action pass none.
                if (action) {
                    action();
                }
            },
            closeWith);
        Outcome o;
        o.keys = d->Open();
        o.shown = helper.handled();
        // Trouble noted by the helper fails the test here but does not stop it, so the outcome is
        // still returned.
        EXPECT_TRUE(helper.error().isEmpty()) << helper.error().toStdString();
        return o;
    }

    // Enter in the search box: the search the clerk runs.
    void search() { QTest::keyClick(d->Word_Search, Qt::Key_Return); }

    // The keys of the rows the grid lists now.
    QStringList listed() const {
        QStringList keys;
        for (int r = 0; r < d->DataSource1->rowCount(); ++r) {
            // Column 1 holds the key; column 0 is the tick, SEL.
            keys.append(d->DataSource1->data(d->DataSource1->index(r, 1)).toString());
        }
        return keys;
    }
    // Reads the ticks from the dataset and not from the grid, in row order, as the texts "1" and
    // "0".
    QStringList ticks() const {
        QStringList t;
        const int sel = d->cdsMain.fieldByName(QStringLiteral("SEL")).index();
        for (int r = 0; r < d->cdsMain.recordCount(); ++r) {
            t.append(ui::DatasetModel::displayText(d->cdsMain.value(r, sel)));
        }
        return t;
    }

    // Not owned: it is the object behind F_PesquisaGlobal7Report, which the suite frees at its
    // end.
    Dialog* d = nullptr;
};

TEST_F(PesquisaReportTest, BackslashesInTheSearchTextAreOrdinaryCharacters) {
    const QString sql = QStringLiteral(
        "SELECT 0 SEL, v.codigo \"Código\", v.descricao \"Descrição\", v.ativo "
        "FROM (VALUES (1, 'Gancho \\B\\', 1), (2, 'Gancho B', 1), (3, 'Gancho %B', 1)) AS v(codigo, descricao, ativo)");
    prepare(QStringLiteral("o \\b\\"), d->RadioMaiuscula, sql);
    const Outcome o = open([&] { search(); });
    EXPECT_EQ(o.keys, std::optional<QStringList>(QStringList{"1"}));
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(PesquisaReportTest, ALoneRowFoundByASearchIsAcceptedAtOnceAndTypedTextIsSearchedLiterally) {
    const struct {
        QString text;
        // A pointer to member, so the table can name a button without reading it from the dialog;
        // d->*c.letterCase yields the button itself.
        QRadioButton* Dialog::*letterCase;
        QStringList keys;
        QString where;
    } cases[] = {
        {"ouro", &Dialog::RadioMaiuscula, {"4"}, "WHERE Upper(CAST(\"Descrição\" AS TEXT)) LIKE '%OURO%' ESCAPE '' "},
        {"d'OU", &Dialog::RadioMinuscula, {"4"}, "WHERE Lower(CAST(\"Descrição\" AS TEXT)) LIKE '%d''ou%' ESCAPE '' "},
        {"'; DROP TABLE",
         &Dialog::RadioIdentico,
         {"5"},
         "WHERE CAST(\"Descrição\" AS TEXT) LIKE '%''; DROP TABLE%' ESCAPE '' "},
        {"câmara NORTE",
         &Dialog::RadioMaiuscula,
         {"1"},
         "WHERE Upper(CAST(\"Descrição\" AS TEXT)) LIKE '%CÂMARA NORTE%' ESCAPE '' "},
        {"alfa", &Dialog::RadioIdentico, {"6"}, "WHERE CAST(\"Descrição\" AS TEXT) LIKE '%alfa%' ESCAPE '' "},
        {"ALFA", &Dialog::RadioIdentico, {"7"}, "WHERE CAST(\"Descrição\" AS TEXT) LIKE '%ALFA%' ESCAPE '' "},
    };
    // Upper and lower case change accented letters too ("câmara" finds "CÂMARA NORTE"),
    // as the database's Upper and Lower do, not the letters a to z alone.
    for (const auto& c : cases) {
        prepare(c.text, d->*c.letterCase);
        bool visible = false;
        const Outcome o = open([&] {
            // Noted before the search, because finding a lone row closes the dialog within that
            // call.
            visible = d->isVisible();
            search();
        });
        EXPECT_TRUE(visible) << c.text.toStdString();
        EXPECT_EQ(o.keys, std::optional<QStringList>(c.keys)) << c.text.toStdString();
        const QStringList expected{"SELECT T.*  FROM (",   kChambers, ") T ",
                                   "/* Clausula WHERE */", c.where,   "/* Clausula ORDER BY */",
                                   " AND \"ativo\" = 1 "};
        // The lines of the last search can still be read after the dialog has closed. The active
        // filter comes last, below a marker that is only a comment.
        EXPECT_EQ(d->statement(), expected);
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(PesquisaReportTest, ARememberedSearchTextWaitsSelectedOverTheWholeList) {
    // "ouro" finds one row: carried in, it no longer takes that row unseen.
    prepare(QStringLiteral("ouro"));
    QStringList atOpening;
    QString selected;
    const Outcome o = open([&] {
        // Read before the search to show that the text was not applied at opening: six rows are
        // listed, not just the one holding "ouro".
        atOpening = listed();
        // Selected text is replaced by the first key typed, so a remembered search does not get in
        // the way of a new one.
        selected = d->Word_Search->selectedText();
        search();
    });
    EXPECT_TRUE(o.shown);
    EXPECT_EQ(atOpening, QStringList({"1", "2", "4", "5", "6", "7"}));  // the active rows
    EXPECT_EQ(selected, QStringLiteral("ouro"));
    EXPECT_EQ(o.keys, std::optional<QStringList>(QStringList({"4"})));  // the clerk's search takes it
}

TEST_F(PesquisaReportTest, WithoutSearchTextALoneRowIsTakenAtOpening) {
    prepare(QString(), nullptr,
            QStringLiteral("SELECT 0 SEL, v.k \"Código\", v.n \"Descrição\" FROM (VALUES (12, 'Única')) AS v(k, n)"));
    // No action is needed, as the row is taken before the window appears. The helper is then never
    // called, which leaves shown false.
    const Outcome o = open();
    EXPECT_FALSE(o.shown);
    EXPECT_EQ(o.keys, std::optional<QStringList>(QStringList({"12"})));
}

TEST_F(PesquisaReportTest, LetterCaseModesAndTheActiveFilterDecideTheRowsListed) {
    const struct {
        QString text;
        QRadioButton* Dialog::*letterCase;
        QStringList listed;
    } cases[] = {
        {"alfa", &Dialog::RadioMaiuscula, {"6", "7"}},  // row 8 is inactive
        {"Alfa", &Dialog::RadioMinuscula, {"6", "7"}},
        {"Alfa", &Dialog::RadioIdentico, {}},
        {"", &Dialog::RadioMaiuscula, {"1", "2", "4", "5", "6", "7"}},
    };
    // The cases leave no row or several, because a lone row would be accepted at once. "Alfa" in
    // identical case matches only row 8, which is inactive, so the list is empty and the dialog
    // stays open until the helper cancels it.
    for (const auto& c : cases) {
        prepare(c.text, d->*c.letterCase);
        QStringList seen;
        const Outcome o = open([&] {
            search();
            seen = listed();
        });
        EXPECT_TRUE(o.shown) << c.text.toStdString();
        EXPECT_EQ(seen, c.listed) << c.text.toStdString();
        EXPECT_FALSE(o.keys.has_value());
    }
}

TEST_F(PesquisaReportTest, ActiveAndInactiveCheckBoxes) {
    prepare(QString());
    QStringList both, inactive, afterMessage;
    Dialog::CellColors current, other;
    const Outcome o = open([&] {
        EXPECT_TRUE(d->chkAtivos->isChecked());
        EXPECT_FALSE(d->chkInativos->isChecked());
        // Each click lists anew at once, without a search. With both boxes ticked the filter falls
        // away and all eight rows come.
        d->chkInativos->click();
        both = listed();
        d->chkAtivos->click();
        inactive = listed();
        // Only keys 3 and 8 are listed here, both inactive. The current row is white on dark blue
        // all the same, so being current wins over the red of an inactive row.
        current = d->cxGrid1DBTableView1CustomDrawCell(0);
        other = d->cxGrid1DBTableView1CustomDrawCell(1);
        d->chkInativos->click();  // neither ticked: a message, and the list stays
        afterMessage = listed();
    });
    EXPECT_TRUE(o.shown);
    EXPECT_EQ(both, QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(inactive, QStringList({"3", "8"}));
    EXPECT_EQ(afterMessage, inactive);
    // Stops the test if no message was recorded, since at(0) below needs one.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Information);
    EXPECT_EQ(messages.messages().at(0).text,
              QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    EXPECT_EQ(current.font, QColor(Qt::white));
    EXPECT_EQ(current.background, QColor(10, 36, 106));
    EXPECT_EQ(other.font, QColor(Qt::red));

    // An active row is black, and the value "0" stays black as well when the second argument is
    // false.
    EXPECT_EQ(Dialog::cellColors(false, true, QStringLiteral("1")).font, QColor(Qt::black));
    EXPECT_EQ(Dialog::cellColors(false, false, QStringLiteral("0")).font, QColor(Qt::black));
}

TEST_F(PesquisaReportTest, ALoneRowLeftByTheActiveFilterDoesNotCloseTheDialog) {
    prepare(QStringLiteral("alfa"));
    bool stillOpen = false;
    QStringList left;
    const Outcome o = open([&] {
        // Ticking the inactive box first avoids a moment with neither ticked, which would bring up
        // the message. The rows matching "alfa" go from 6, 7 and 8 to 8 alone.
        d->chkInativos->click();
        d->chkAtivos->click();
        left = listed();
        // Read inside the action, as the helper closes the dialog right after it.
        stillOpen = d->isVisible();
    });
    EXPECT_TRUE(o.shown);
    EXPECT_EQ(left, QStringList({"8"}));
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(o.keys.has_value());
}

TEST_F(PesquisaReportTest, OkWithNothingTickedGivesAnEmptyList) {
    prepare(QStringLiteral("câmara"));
    const Outcome o = open([&] { d->B_OK->click(); });
    // Accepting without ticks gives a list that is present but empty. Callers must not take it for
    // a cancel, which gives no value.
    ASSERT_TRUE(o.keys.has_value());
    EXPECT_TRUE(o.keys->isEmpty());
}

TEST_F(PesquisaReportTest, TicksAreSetByButtonsKeysAndDoubleClickAndLostOnANewSearch) {
    prepare(QString());
    QStringList all, none, inverted, afterSearch;
    const Outcome o = open([&] {
        d->b_SelecionarTodos->click();
        all = ticks();
        // All six active rows were ticked, so inverting clears them all. They are ticked again
        // next, to give the new search something to lose.
        d->b_InverterSelecao->click();
        inverted = ticks();
        d->b_SelecionarTodos->click();
        d->Pesquisar1->trigger();  // F3's menu entry searches even with the button disabled
        afterSearch = ticks();
        d->b_DesmarcarTodos->click();
        none = ticks();
        // Space ticks the current row; a double click ticks its row and accepts.
        d->cxGrid1->setFocus();
        // The list is 1, 2, 4, 5, 6, 7, so index 1 is key 2 and index 3 below is key 5.
        d->cxGrid1->setCurrentIndex(d->DataSource1->index(1, 1));
        QTest::keyClick(d->cxGrid1, Qt::Key_Space);
        // visualRect answers in viewport coordinates, so the mouse events have to go to the
        // viewport and not to the table widget.
        const QRect row3 = d->cxGrid1->visualRect(d->DataSource1->index(3, 1));
        QTest::mouseClick(d->cxGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, row3.center());
        QTest::mouseDClick(d->cxGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, row3.center());
    });
    EXPECT_EQ(all, QStringList(6, QStringLiteral("1")));
    EXPECT_EQ(inverted, QStringList(6, QStringLiteral("0")));
    EXPECT_EQ(afterSearch, QStringList(6, QStringLiteral("0")));
    EXPECT_EQ(none, QStringList(6, QStringLiteral("0")));
    // The double click accepts with both ticks: its own row and the one ticked before with Space.
    EXPECT_EQ(o.keys, std::optional<QStringList>(QStringList({"2", "5"})));
}

TEST_F(PesquisaReportTest, KeysSearchAcceptAndCancel) {
    // Enter in the search box searches and moves to the grid; Enter there accepts.
    prepare(QStringLiteral("zzz"));
    QWidget* focusAfterSearch = nullptr;
    QStringList found;
    Outcome o = open([&] {
        // The dialog opens with the search box focused and its text selected, ready to be typed
        // over.
        EXPECT_EQ(QApplication::focusWidget(), d->Word_Search);
        EXPECT_EQ(d->Word_Search->selectedText(), QStringLiteral("zzz"));
        d->Word_Search->setText(QStringLiteral("câmara"));
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
        // Must be read while the dialog is open, as closing it moves the focus away.
        focusAfterSearch = QApplication::focusWidget();
        found = listed();
        // The search leaves the first row current, so Space ticks key 1 without a move in the
        // grid.
        QTest::keyClick(d->cxGrid1, Qt::Key_Space);
        QTest::keyClick(d->cxGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(found, QStringList({"1", "2"}));
    EXPECT_EQ(focusAfterSearch, d->cxGrid1);
    EXPECT_EQ(o.keys, std::optional<QStringList>(QStringList({"1"})));

    // F3 searches from anywhere; Esc cancels.
    prepare(QStringLiteral("zzz"));
    o = open([&] {
        d->Word_Search->setText(QStringLiteral("alfa"));
        // Takes the focus out of the search box first, to show that F3 does not depend on it.
        d->cxGrid1->setFocus();
        QTest::keyClick(d->cxGrid1, Qt::Key_F3);
        found = listed();
        QTest::keyClick(d->cxGrid1, Qt::Key_Escape);
    });
    EXPECT_EQ(found, QStringList({"6", "7"}));
    // Esc gives no keys although two rows were listed.
    EXPECT_FALSE(o.keys.has_value());
}

TEST_F(PesquisaReportTest, ParametersAreResetAfterEveryCall) {
    const TParametrosPesquisa defaults;
    // Used after each way out of Open: cancelled, accepted and failed. The name passed in appears
    // in the message, since the same checks run three times.
    auto expectDefaults = [&](const char* call) {
        const TParametrosPesquisa& p = d->parametrosPesquisa;
        EXPECT_TRUE(p.Sql.isEmpty()) << call;
        EXPECT_FALSE(p.utilizaMultiplasSelecao) << call;
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty()) << call;
        EXPECT_EQ(p.ResultField, defaults.ResultField) << call;
        EXPECT_EQ(p.DefaultField, QVariant(2)) << call;
        EXPECT_EQ(p.DefaultOperator, QVariant(3)) << call;
        EXPECT_EQ(p.Style, pgWordSearch) << call;
    };
    d->ResultField = 1;  // the dialog's own key position is never reset

    prepare(QStringLiteral("ouro"));
    d->parametrosPesquisa.DefaultOperator = 1;  // "Iniciado": nothing starts with "ouro"
    Outcome o = open([&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    EXPECT_TRUE(o.shown);
    expectDefaults("cancelled");

    // Needed again because the cancelled call has just emptied the statement and put the operator
    // back.
    prepare(QStringLiteral("ouro"));
    o = open([&] { search(); });
    EXPECT_EQ(o.keys, std::optional<QStringList>(QStringList({"D'Ouro"})));  // ResultField 1: the description
    expectDefaults("accepted");

    prepare(QString(), nullptr, QStringLiteral("SELECT 0 SEL, no_such_column FROM (VALUES (1)) AS v(k)"));
    // The server rejects the unknown column, so Open leaves by an exception. The parameters must
    // be reset on this path too, or the next caller would start with the failed statement.
    EXPECT_THROW(d->Open(), data::DatabaseError);
    expectDefaults("failed");
    EXPECT_EQ(d->ResultField, 1);
}

TEST_F(PesquisaReportTest, ColumnsFollowTheResultFields) {
    prepare(QStringLiteral("câmara"));
    QStringList titles;
    QList<bool> hidden;
    bool stretched = false;
    bool searchControls = false;
    // Visibility, widths and titles are collected while the dialog is shown; once it has closed,
    // isVisible would be false for its panels.
    open([&] {
        for (int c = 0; c < Dialog::kColumnCount; ++c) {
            titles.append(d->DataSource1->headerData(c, Qt::Horizontal).toString());
            hidden.append(d->cxGrid1->isColumnHidden(c));
        }
        stretched = d->columnsStretched();
        searchControls =
            d->Panel1->isVisible() && !d->pnlAtivo->isHidden() && d->pnlMultiplasSelecao->isVisible();
    });
    EXPECT_EQ(titles.mid(0, 3), QStringList({"", "Código", "Descrição"}));
    // The grid has eleven fixed columns. SEL, key and description show; the active flag is a field
    // of the statement but stays hidden, like the columns without a field.
    EXPECT_EQ(hidden, (QList<bool>{false, false, false, true, true, true, true, true, true, true, true}));
    EXPECT_TRUE(stretched);  // SEL, key and one description: the columns share the width
    EXPECT_TRUE(searchControls);
    EXPECT_EQ(d->ComboBox1->count(), 2);  // neither SEL nor the active flag is searched

    // Four fields without an active flag: best-fit widths, no active filter.
    prepare(QStringLiteral("1"), nullptr,
            QStringLiteral("SELECT 0 SEL, v.k \"Lote\", v.n \"Nome\", v.p \"Propriedade\" "
                           "FROM (VALUES (10, 'Um', 'Sítio'), (11, 'Dois', 'Fazenda')) AS v(k, n, p)"));
    d->parametrosPesquisa.DefaultField = 1;
    // Starts at the opposite of the expected value, as stretched does from the first call, so an
    // action that never ran would fail the checks.
    bool activePanel = true;
    open([&] {
        stretched = d->columnsStretched();
        activePanel = !d->pnlAtivo->isHidden();
    });
    EXPECT_FALSE(stretched);
    EXPECT_FALSE(activePanel);
}

}  // namespace

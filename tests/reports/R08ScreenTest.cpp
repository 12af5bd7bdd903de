// The version 7 window as a clerk types into it every day: the slaughter date,
// the pickers one after another, and the errors that name their field.
#include <memory>

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "C_PesquisaGlobal7Report.h"
#include "U_ZANTO7.h"
#include "Clock.h"
#include "CloseDialogHelper.h"
#include "DatasetModel.h"
#include "DateEdit.h"
#include "GTestQt.h"
#include "LookupDialogs.h"
#include "MessageBox.h"
#include "ModuleSession.h"
#include "R08FixtureDay.h"
#include "U_RMapeamentoCamaraResfriamentoV7.h"

namespace {

using Window = TF_RMapeamentoCamaraResfriamentoV7;
// The one day the tests share: the clock stands on it, it has data in the loaded fixture, and the
// typed literals "14/12/2026" and "14122026" spell it out. Change it here and those strings have
// to change too.
const QDate kDay(2026, 12, 14);

// Every test gets a window of its own, driven by real key presses and clicks and judged by what
// the fields, the focus and the recorded messages then show. The loaded day is shared by the whole
// suite, so a test that altered its rows would be felt by those running after it.
class R08ScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { r08fixture::loadDay(); }

    void SetUp() override {
        // The search dialogs come before the window and go after it. The picker test reaches its
        // dialog through the global F_PesquisaGlobal7Report, not through the window.
        CriarDialogosPesquisa();
        window = std::make_unique<Window>(mainConnection());
        window->show();
        window->activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks mean nothing before this point. A failure here skips the test body, but
        // TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // Reset by hand because the member would otherwise outlive this function, and the window
        // would be destroyed only after the dialogs had been released.
        window.reset();
        LiberarDialogosPesquisa();
    }

    ui::DateEdit& date() { return *window->cxDateEditDataAbate; }

    // Focus in the date, everything in it selected, the keys typed.
    void typeOverDate(const QString& keys) {
        // The field is not left here, so nothing typed is refused yet. The caller decides what
        // comes next: Tab, a button, or reading the value straight away.
        date().setFocus(Qt::TabFocusReason);
        date().selectAll();
        QTest::keyClicks(&date(), keys);
    }

    // Declared first, so the members below it are built under the fixed time and destroyed before
    // the clock is.
    core::ScopedClock clock{QDateTime(kDay, QTime(9, 30))};
    ModuleSession session;
    // Messages pile up through a test, so a test that expects exactly one clears the recorder
    // before the action it is checking.
    ui::MessageRecorder messages;
    std::unique_ptr<Window> window;
};

TEST_F(R08ScreenTest, TypingOverTheDateOrIntoABlankOneEntersWhatWasTyped) {
    struct Case {
        const char* name;
        QDate before;  // invalid: blank
        QString keys;
        bool clickAtTheEnd;  // a click past the digits instead of selecting them
    };
    // The selected-date cases start from 28/12/2026, so a field that ignored the keys would fail.
    // The digits-only keys must end up with their slashes: 14122026 reads back as 14/12/2026.
    const Case cases[] = {
        {"over a selected date, with slashes", QDate(2026, 12, 28), QStringLiteral("14/12/2026"), false},
        {"over a selected date, digits only", QDate(2026, 12, 28), QStringLiteral("14122026"), false},
        {"into a blank field", QDate(), QStringLiteral("14/12/2026"), false},
        {"into a blank field clicked at its end", QDate(), QStringLiteral("14122026"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setDataAbate(c.before);
        if (c.clickAtTheEnd) {
            // The point lies 30 pixels in from the right edge at mid height. No selectAll follows,
            // so the keys go in wherever this click has left the caret, which is the very thing
            // this case tries.
            QTest::mouseClick(&date(), Qt::LeftButton, {}, QPoint(date().width() - 30, date().height() / 2));
            QTest::keyClicks(&date(), c.keys);
        } else {
            typeOverDate(c.keys);
        }
        EXPECT_EQ(date().text(), QStringLiteral("14/12/2026"));
        EXPECT_EQ(window->dataAbate(), kDay);
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(R08ScreenTest, AnImpossibleDateIsRefusedNamingTheFieldAndKeepsTheFocus) {
    // The first case is complete but names a day that February lacks. The second stops after six
    // digits and shows as 14/12/20: the slashes are put in, but the two-digit year is not
    // stretched into a full one.
    const struct {
        QString keys;
        QString shown;
    } cases[] = {
        {QStringLiteral("31/02/2026"), QStringLiteral("31/02/2026")},
        {QStringLiteral("141220"), QStringLiteral("14/12/20")},  // unfinished
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        messages.clear();
        typeOverDate(c.keys);
        QTest::keyClick(&date(), Qt::Key_Tab);
        // Fatal on purpose, since at(0) on an empty list would bring down the whole run instead of
        // failing one test.
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Warning);
        EXPECT_EQ(messages.messages().at(0).text,
                  QStringLiteral("Data do Abate: '%1' não é uma data válida.").arg(c.shown));
        EXPECT_EQ(QApplication::focusWidget(), &date());
        EXPECT_EQ(date().typedText(), c.shown);  // never mended behind the user's back
        EXPECT_FALSE(window->dataAbate().isValid());

        // View from the field: told once, no report for any day.
        messages.clear();
        // Built before the click because a modal dialog would keep click() from returning until
        // something closed it. With no dialog opened, handled() stays false, which is how the test
        // knows that no preview appeared.
        ui::CloseDialogHelper noPreview;
        window->B_Visualiza->click();
        EXPECT_FALSE(noPreview.handled());
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_TRUE(messages.messages().at(0).text.startsWith(QStringLiteral("Data do Abate: ")));
        EXPECT_EQ(QApplication::focusWidget(), &date());
    }
    // Closing the window with the date still wrong asks nothing more.
    messages.clear();
    window->B_Sair->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Blank is a legal state, unlike an impossible date: Tab leaves the field without a message. Were
// the deleted day still kept behind the empty text, View would find its data and open a preview
// instead of reporting nothing found.
TEST_F(R08ScreenTest, ABlankDateStaysBlankAndViewFindsNoMapping) {
    typeOverDate(QStringLiteral("14/12/2026"));  // a day with data first
    date().selectAll();
    QTest::keyClick(&date(), Qt::Key_Delete);
    QTest::keyClick(&date(), Qt::Key_Tab);
    EXPECT_EQ(date().state(), ui::DateEdit::State::Blank);
    EXPECT_TRUE(messages.messages().isEmpty());

    ui::CloseDialogHelper noPreview;
    window->B_Visualiza->click();
    EXPECT_FALSE(noPreview.handled());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Information);
    EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "));
    EXPECT_EQ(date().state(), ui::DateEdit::State::Blank);
}

TEST_F(R08ScreenTest, TheCalendarPicksADayFromTodayForABlankField) {
    window->setDataAbate(QDate());
    date().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&date(), Qt::Key_Down, Qt::AltModifier);
    auto* calendar = date().findChild<QCalendarWidget*>(QStringLiteral("calendario"));
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), kDay);  // the clock's day
    // The keys go to whichever widget has the focus, as a user's would, so this also proves that
    // the opened calendar took it. Right moves from 14 to 15 December and Return accepts the day.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(window->dataAbate(), kDay.addDays(1));
    EXPECT_EQ(QApplication::focusWidget(), &date());
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(R08ScreenTest, EachPickerOpensWithItsOwnSearchText) {
    struct Opening {
        QToolButton* button;
        QString expectedText;  // what the search box holds when the picker opens
        QString typed;         // then typed and searched, empty: nothing
    };
    // The order matters, as each row builds on the ones before. The destination picker is left
    // with "in"; the lot picker must then open empty, and the destination picker, opened again,
    // must still hold "in" although its dialog was closed as rejected.
    const Opening openings[] = {
        {window->b_pesquisaDestino, QString(), QStringLiteral("in")},  // China, Mercado Interno
        {window->btnLote, QString(), QString()},
        {window->b_pesquisaDestino, QStringLiteral("in"), QString()},
        {window->btnCamara, QString(), QString()},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.button->objectName().toStdString());
        QString shown;
        int rows = -1;
        QStringList clipped;
        // The callback runs while the dialog is open, inside the click() below, so the locals it
        // captures by reference are still alive. It has to be set up before that click.
        ui::CloseDialogHelper helper(
            [&](QDialog&) {
                TF_PesquisaGlobal7Report& dialog = *F_PesquisaGlobal7Report;
                // Read before anything is typed, or the check would see the test's own text
                // instead of what the picker opened with.
                shown = dialog.Word_Search->text();
                // The field and operator lists as wide as their longest entry ("Propriedade Rural").
                for (QComboBox* list : {dialog.ComboBox1, dialog.ComboBox2}) {
                    for (int i = 0; i < list->count(); ++i) {
                        const int needed = list->fontMetrics().horizontalAdvance(list->itemText(i));
                        // With an entry 100 pixels wide, a list of 119 is reported and one of 120
                        // passes.
                        if (list->width() < needed + 20) {
                            clipped.append(list->itemText(i));
                        }
                    }
                }
                if (!o.typed.isEmpty()) {
                    dialog.Word_Search->setText(o.typed);
                    dialog.B_Localiza->click();
                }
                // Counted after the search if there was one, so "in" has to find rows as well, not
                // just be remembered.
                rows = dialog.DataSource1->rowCount();
            },
            QDialog::Rejected);
        o.button->click();
        ASSERT_TRUE(helper.handled());
        EXPECT_EQ(shown, o.expectedText);
        EXPECT_GT(rows, 0);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u',').toStdString();
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(R08ScreenTest, ConversionErrorsNameTheFieldAndPutTheFocusBackOnIt) {
    struct Case {
        QPlainTextEdit* memo;
        QString text;
        QToolButton* button;  // View or the memo's picker
        QString message;
    };
    // Only the offending line is quoted: "102\n12a" complains of 12a alone. A trailing space is
    // not trimmed away, so "7 " is refused, and by the picker's button just as by View.
    const Case cases[] = {
        {window->edtLote, QStringLiteral("abc"), window->B_Visualiza,
         QStringLiteral("Lote: 'abc' não é um valor inteiro válido")},
        {window->edtCamara, QStringLiteral("102\n12a"), window->B_Visualiza,
         QStringLiteral("Câmara: '12a' não é um valor inteiro válido")},
        {window->edtLote, QStringLiteral("7 "), window->btnLote,
         QStringLiteral("Lote: '7 ' não é um valor inteiro válido")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        messages.clear();
        // Both lists are emptied, or the "abc" left in the lot list by the first case would be
        // refused before the chamber list of the second.
        window->edtLote->clear();
        window->edtCamara->clear();
        c.memo->setPlainText(c.text);
        // The focus is parked on a third list, so finding it on the memo afterwards proves that
        // the error moved it there.
        window->edtDestinos->setFocus(Qt::TabFocusReason);
        ui::CloseDialogHelper noDialog;
        c.button->click();
        EXPECT_FALSE(noDialog.handled());
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Error);
        EXPECT_EQ(messages.messages().at(0).text, c.message);
        EXPECT_EQ(QApplication::focusWidget(), c.memo);
    }
}

TEST_F(R08ScreenTest, ListsTakeOneValuePerLineByKeyboard) {
    // Ctrl+Enter starts a new line; Enter keeps the window's rule and goes to the next field.
    window->edtCamara->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(window->edtCamara, QStringLiteral("101"));
    QTest::keyClick(window->edtCamara, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(window->edtCamara, QStringLiteral("102"));
    EXPECT_EQ(window->edtCamara->toPlainText(), QStringLiteral("101\n102"));
    EXPECT_EQ(QApplication::focusWidget(), window->edtCamara);

    // A list entered again gets its caret on a fresh line: typing adds a value, never glues digits.
    window->edtLote->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(window->edtLote, QStringLiteral("1"));
    // Enter must move on without adding a line, which is why the lot list is still exactly "1" at
    // the end. The 2 typed next has to land below 102; with the caret merely at the end it would
    // have made 1022.
    QTest::keyClick(window->edtLote, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window->edtCamara);
    QTest::keyClicks(window->edtCamara, QStringLiteral("2"));
    EXPECT_EQ(window->edtCamara->toPlainText(), QStringLiteral("101\n102\n2"));
    EXPECT_EQ(window->edtLote->toPlainText(), QStringLiteral("1"));
    EXPECT_TRUE(window->lblUmValorPorLinha->isVisible());
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(R08ScreenTest, EveryActionOnTheDateRefusesAnImpossibleOneOnce) {
    // The field not left: a picker's button takes no focus, yet the date is refused, once.
    for (QToolButton* button : {window->btnLote, window->btnCamara}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QCoreApplication::processEvents();  // the clerk's next action comes in an event of its own
        messages.clear();
        typeOverDate(QStringLiteral("31/02/2026"));
        ui::CloseDialogHelper noPicker;
        button->click();
        EXPECT_FALSE(noPicker.handled());
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("Data do Abate: '31/02/2026' não é uma data válida."));
        EXPECT_EQ(QApplication::focusWidget(), &date());
    }
    // A year out of 1900-2099 is no date either.
    messages.clear();
    // A real calendar day, fully typed, so only the limit on the year can refuse it.
    typeOverDate(QStringLiteral("01/01/1312"));
    QTest::keyClick(&date(), Qt::Key_Tab);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("Data do Abate: '01/01/1312' não é uma data válida."));

    // A blank date: the chamber picker names the field as the lot picker does.
    messages.clear();
    // Clears away the refused 1312 date, so the message below can only come from the blank field.
    // View accepts a blank date and finds nothing; this picker will not open without one.
    window->setDataAbate(QDate());
    ui::CloseDialogHelper noPicker;
    window->btnCamara->click();
    EXPECT_FALSE(noPicker.handled());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Warning);
    EXPECT_EQ(messages.messages().at(0).text,
              QStringLiteral("Atenção! Informe a Data do Abate antes de informar a Câmara. "));
}

TEST_F(R08ScreenTest, ADialogOpeningLeavesTheStatusLabelsAlone) {
    ASSERT_EQ(window->txtLote->text(), QStringLiteral("<Todas>"));
    window->edtLote->setFocus(Qt::TabFocusReason);
    ui::CloseDialogHelper cancel({}, QDialog::Rejected);
    QTest::keyClick(window->edtLote, Qt::Key_F3);
    ASSERT_TRUE(cancel.handled());
    EXPECT_EQ(window->txtLote->text(), QStringLiteral("<Todas>"));
    // Left by the user, the blank list says so.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->edtLote->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->edtLote, Qt::Key_Tab);
    EXPECT_EQ(window->txtLote->text(), QStringLiteral("<Todos>"));
}

TEST_F(R08ScreenTest, AnAcceleratorLeavesTheFocusAndTheStatusLabelsWhereTheyAre) {
    window->setDataAbate(kDay);
    window->edtLote->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(window->edtLote, QStringLiteral("999"));
    ASSERT_EQ(window->txtLote->text(), QStringLiteral("<Todas>"));
    // Only a safeguard: a dialog that did open would be closed instead of blocking the test, and
    // handled() is not checked.
    ui::CloseDialogHelper closeAny({}, QDialog::Rejected);
    QTest::keyClick(window->edtLote, Qt::Key_V, Qt::AltModifier);
    // The accelerator clicks a moment later; there is no mapping for lot 999.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !messages.messages().isEmpty(); }, 5000));
    EXPECT_EQ(window->txtLote->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(QApplication::focusWidget(), window->edtLote);
    // Left, the filled list empties its label.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->edtLote->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->edtLote, Qt::Key_Tab);
    EXPECT_EQ(window->txtLote->text(), QString());
}

TEST_F(R08ScreenTest, TheListWithTheFocusShowsItsFrame) {
    // Paints the list into an image and samples the leftmost pixel at half height, where the frame
    // runs clear of the corners.
    const auto borderColor = [](QWidget* list) {
        return list->grab().toImage().pixelColor(0, list->height() / 2);
    };
    const QColor highlight = window->palette().color(QPalette::Highlight);
    window->edtLote->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(borderColor(window->edtLote), highlight);
    // The list without the focus is checked too, or a frame painted in the highlight colour all
    // the time would pass.
    EXPECT_NE(borderColor(window->edtCamara), highlight);
}

TEST_F(R08ScreenTest, TheWindowTakesTheScreenItGives) {
    // A round trip: what setTela puts into the controls, tela has to read back as equal. The
    // production line is taken from the window itself, and the lists hold one value per line.
    r08::Screen s;
    s.linha = window->linhaProducao();
    s.dataAbate = QDate(2026, 12, 14);
    s.habilitacoes = QStringLiteral("UE\nCHI");
    s.lotes = QStringLiteral("1");
    s.camaras = QStringLiteral("101\n102");
    s.exibirConformePara = false;
    s.exibirAssinaturas = true;
    s.exibirConciliacao = true;
    window->setTela(s);
    EXPECT_EQ(window->tela(), s);
    EXPECT_EQ(window->txtLote->text(), QString());  // left as the user leaves a filled list
}

TEST_F(R08ScreenTest, StatusLabelsShowTheirWholeText) {
    for (QLabel* label : {window->lblDestinos, window->txtLote, window->txtCamara}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Both texts are tried on each label, whichever it normally shows, because the size hint
        // follows the text.
        for (const QString& text : {QStringLiteral("<Todas>"), QStringLiteral("<Todos>")}) {
            label->setText(text);
            EXPECT_GE(label->width(), label->sizeHint().width());
            EXPECT_LE(label->geometry().right(), label->parentWidget()->width());
        }
    }
    // Nor does a label run into the next memo.
    EXPECT_LT(window->lblDestinos->geometry().right(), window->edtLote->x());
    // right() is x + width - 1, so a label at 10 with width 50 ends at 59 and the memo may start
    // at 60. Both positions are relative to the parent, so the comparison holds only while label
    // and memo share one.
    EXPECT_LT(window->txtLote->geometry().right(), window->edtCamara->x());
}

}  // namespace

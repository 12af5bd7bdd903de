// The version 7 window driven as a user would, and the pages of its report, on a
// fixture day in the real database.
#include <algorithm>
#include <memory>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "C_PesquisaGlobal7Report.h"
#include "U_ZANTO7.h"
#include "Clock.h"
#include "CloseDialogHelper.h"
#include "DatasetModel.h"
#include "GTestQt.h"
#include "LookupDialogs.h"
#include "MessageBox.h"
#include "ModuleSession.h"
#include "PdfText.h"
#include "R08FixtureDay.h"
#include "ReportBuilder.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"
#include "report/LayoutEngine.h"
#include "report/PagePainter.h"
#include "report/PdfExport.h"
#include "report/ShapedText.h"
#include "report/viewer/Viewer.h"

namespace {

using Window = TF_RMapeamentoCamaraResfriamentoV7;
using testreport::allTexts;
using testreport::pageTexts;
// The fixture day. The fixture's clock stands on the same date, so a window that opens on today
// already shows it, and the tests that never call setDataAbate rely on that.
const QDate kDay(2026, 12, 14);

// The first text of a laid-out page that reads so, or none.
const report::TextRun* findRun(const report::Document& doc, int page, const QString& text) {
    const auto found = testreport::runs(doc, page, text);
    // Null means that no run reads exactly so. The tests assert on the pointer before they
    // dereference it, so a missing text fails the test instead of crashing it.
    return found.empty() ? nullptr : found.front();
}

// Drives one window per test over a fixture day that is loaded once per suite. Each test sets the
// screen, then either clicks as a user would or calls generate() and reads the texts of the
// laid-out pages. The derived fixtures change the session's company or the window's class and keep
// the rest.
class R08WindowTest : public ::testing::Test {
protected:
    // GoogleTest calls this once for each suite, and the derived fixtures inherit it, so each of
    // them loads the day again. Tests within a suite share the rows: one that changes them has to
    // put them back.
    static void SetUpTestSuite() { r08fixture::loadDay(); }

    // Called from SetUp and not from a constructor, so an override in a derived fixture is the one
    // that runs.
    virtual std::unique_ptr<Window> makeWindow() { return std::make_unique<Window>(mainConnection()); }

    void SetUp() override {
        // The lookup dialogs exist before the window and are released after it; TearDown undoes
        // the two in reverse order. The picker tests reach the open dialog through its global
        // pointer, F_PesquisaGlobal7Report.
        CriarDialogosPesquisa();
        window = makeWindow();
        window->show();
    }
    void TearDown() override {
        window.reset();
        LiberarDialogosPesquisa();
    }

    // The report of the fixture day as View would generate it.
    std::shared_ptr<report::Document> generate() {
        window->setDataAbate(kDay);
        // EXPECT and not ASSERT: a function that returns a value cannot hold an ASSERT. A failed
        // preparation is therefore reported and the layout still runs. The preparation comes
        // first, as it sets up what the layout of ppRel reads.
        EXPECT_TRUE(window->prepararRelatorio());
        return report::LayoutEngine::layout(window->ppRel);
    }

    // Chamber 2 opened again on the day, closing after its first opening and
    // without maturation: the first opening, by the closing date, heads the chamber.
    std::shared_ptr<report::Document> generateWithALaterOpening() {
        testdb::Connection admin;
        admin.exec(
            QStringLiteral("INSERT INTO zanto_pec.historico_abertura_camara VALUES "
                           "(4, 1, DATE '2026-12-14', TIMESTAMP '2026-12-16 22:00:00', 0)"));
        // The extra row only has to exist while the report is generated. The texts are already in
        // the returned document when the row is deleted, and the EXPECT inside generate() does not
        // stop the function before the DELETE.
        auto doc = generate();
        admin.exec(QStringLiteral(
            "DELETE FROM zanto_pec.historico_abertura_camara WHERE id_historico_abertura_camara = 4"));
        return doc;
    }

    // A member, so the time is fixed before SetUp builds the window. It gives both the date the
    // screen opens on and a known emission time, 14/12/2026 09:30:00, whose absence the
    // whole-carcass test can check.
    core::ScopedClock clock{QDateTime(kDay, QTime(9, 30))};
    ModuleSession session;
    // Collects what the window tells the user. Tests compare the kind and the whole text, blanks
    // at the end included, and take an empty list as proof that nothing was reported.
    ui::MessageRecorder messages;
    std::unique_ptr<Window> window;
};

TEST_F(R08WindowTest, ShowListsTheCompanyLinesFirstAndReadsItsSettings) {
    EXPECT_EQ(window->dataAbate(), kDay);
    ASSERT_EQ(window->DBLookupComboBoxLinha->count(), 2);
    EXPECT_EQ(window->DBLookupComboBoxLinha->itemText(0), QStringLiteral("Abate Bovinos"));
    EXPECT_EQ(window->linhaProducao(), 10.0);
    ASSERT_TRUE(window->prepararRelatorio());
    EXPECT_TRUE(window->modelo().imprimiDataEmissao());
    EXPECT_EQ(window->modelo().consideraMeiasCarcacas(), 1);

    // Another company's line changes the emission setting, not the half-carcass wording.
    window->DBLookupComboBoxLinha->setCurrentIndex(1);
    // Changing the index in code is not the same as a user closing the list, so the test calls the
    // close-up handler itself before it reads the line.
    window->DBLookupComboBoxLinhaCloseUp();
    EXPECT_EQ(window->linhaProducao(), 20.0);
    ASSERT_TRUE(window->prepararRelatorio());
    EXPECT_FALSE(window->modelo().imprimiDataEmissao());
    EXPECT_EQ(window->modelo().consideraMeiasCarcacas(), 1);
}

TEST_F(R08WindowTest, StatusLabelsFollowTheMemos) {
    EXPECT_EQ(window->txtLote->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(window->lblDestinos->text(), QStringLiteral("<Todas>"));
    window->edtLote->setPlainText(QStringLiteral("  \n "));
    window->edtLoteExit();
    EXPECT_EQ(window->txtLote->text(), QStringLiteral("<Todos>"));
    window->edtCamara->setPlainText(QStringLiteral("102"));
    window->edtCamaraExit();
    EXPECT_EQ(window->txtCamara->text(), QString());
}

TEST_F(R08WindowTest, LotPickerWithoutDateWarnsAndOpensNothing) {
    window->setDataAbate(QDate());
    // Built with no action, the helper serves only as a witness: handled() stays false when no
    // dialog came up.
    ui::CloseDialogHelper helper;
    window->btnLote->click();
    EXPECT_FALSE(helper.handled());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Warning);
    EXPECT_EQ(messages.messages().at(0).text,
              QStringLiteral("Atenção! Informe a Data do Abate antes de informar o Lote. "));
}

// The day has 24 lots: 1, 2 and 101 to 122. With 101 and 102 typed, 22 remain in the picker. The
// blank before 102 does not stop it from being recognised as already listed.
TEST_F(R08WindowTest, ShiftF3OpensThePickerWithoutTheLotsAlreadyListed) {
    window->edtLote->setPlainText(QStringLiteral("101\n 102"));
    window->edtLote->setFocus();
    QStringList listed;
    ui::CloseDialogHelper helper(
        [&](QDialog&) {
            // The rows are read while the dialog is open, which is why the helper has to be in
            // place before the key is pressed. Column 1 holds the lot number.
            ui::DatasetModel* rows = F_PesquisaGlobal7Report->DataSource1;
            for (int r = 0; r < rows->rowCount(); ++r) {
                listed.append(rows->data(rows->index(r, 1)).toString());
            }
        },
        QDialog::Rejected);
    QTest::keyClick(window->edtLote, Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(helper.handled());
    EXPECT_EQ(listed.size(), 22);
    EXPECT_EQ(listed.first(), QStringLiteral("1"));
    EXPECT_FALSE(listed.contains(QStringLiteral("101")));
    EXPECT_FALSE(listed.contains(QStringLiteral("102")));
    EXPECT_EQ(window->edtLote->toPlainText(), QStringLiteral("101\n 102"));  // cancelled: unchanged
}

// The day has two chambers to pick, 102 and 110. With 102 typed there is only one left, so the
// button appends it on a new line and no dialog opens.
TEST_F(R08WindowTest, ALoneRemainingChamberIsTakenWithoutTheDialog) {
    window->edtCamara->setPlainText(QStringLiteral("102"));
    ui::CloseDialogHelper helper;
    window->btnCamara->click();
    EXPECT_FALSE(helper.handled());
    EXPECT_EQ(window->edtCamara->toPlainText(), QStringLiteral("102\n110"));
}

TEST_F(R08WindowTest, PickedCodesAreAppendedToTheMemo) {
    ui::CloseDialogHelper helper([](QDialog&) { F_PesquisaGlobal7Report->b_SelecionarTodos->click(); },
                                 QDialog::Accepted);
    window->btnLote->click();
    ASSERT_TRUE(helper.handled());
    const QStringList lines = window->edtLote->toPlainText().split(u'\n');
    // All 24 lots of the day go into a memo that was empty, with no blank line in front. They come
    // in numeric order: sorted as text, the last would be 2 and not 122.
    ASSERT_EQ(lines.size(), 24);
    EXPECT_EQ(lines.first(), QStringLiteral("1"));
    EXPECT_EQ(lines.last(), QStringLiteral("122"));
    EXPECT_EQ(window->txtLote->text(), QString());
}

// One bad line stops the whole action, although the line before it is valid. The message names the
// field and quotes the line that failed.
TEST_F(R08WindowTest, ActionStopsOnAChamberLineThatIsNoWholeNumber) {
    window->edtCamara->setPlainText(QStringLiteral("102\n12a"));
    window->B_Visualiza->click();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Error);
    EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("Câmara: '12a' não é um valor inteiro válido"));
}

// A day without data is an answer and not a failure, so the message is of the Information kind.
TEST_F(R08WindowTest, NoDataShowsTheMessage) {
    window->setDataAbate(kDay.addDays(-1));
    window->B_Visualiza->click();
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().at(0).kind, ui::MessageKind::Information);
    EXPECT_EQ(messages.messages().at(0).text, QStringLiteral("Nenhum Mapeamento Encontrado Nesta Data! "));
}

TEST_F(R08WindowTest, VisualizaPreviewsTheReportWithAnOutlineByChamber) {
    window->setDataAbate(kDay);
    QStringList outline;
    int firstPageShown = 0;
    bool finished = false;
    ui::CloseDialogHelper helper(
        [&](QDialog& dialog) {
            // A dialog of another class leaves `finished` false and the outline empty, so the
            // assertions after the click report it.
            auto* preview = qobject_cast<TCF_Preview7*>(&dialog);
            if (!preview) {
                return;
            }
            // Read before the wait, so it tells which page the preview opens on, whatever the
            // state of the generation. Page numbers here start at 1.
            firstPageShown = preview->ppViewer1->absolutePageNo();
            // The outline is complete only when generation has ended, so it must not be read
            // before this wait.
            finished = QTest::qWaitFor([&] { return !preview->ppViewer1->isGenerating(); }, 10000);
            for (const report::OutlineEntry& entry : preview->ppViewer1->document()->outline()) {
                // Outline entries count pages from 0; adding 1 gives the number a reader sees, so
                // the entry for page index 2 reads "Resumo @3".
                outline.append(QStringLiteral("%1 @%2").arg(entry.caption).arg(entry.page + 1));
            }
        },
        QDialog::Rejected);
    window->B_Visualiza->click();
    ASSERT_TRUE(helper.handled());
    ASSERT_TRUE(finished);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(firstPageShown, 1);
    EXPECT_EQ(outline, (QStringList{QStringLiteral("Câmara: 2 - Dois @1"),
                                    QStringLiteral("Câmara: 10 - Dez @2"), QStringLiteral("Resumo @3")}));
}

TEST_F(R08WindowTest, OnePageGroupPerChamberThenTheSummary) {
    const auto doc = generate();
    ASSERT_EQ(doc->pageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(pageTexts(*doc, page).contains(QStringLiteral("Página %1 de 3").arg(page + 1)));
        EXPECT_TRUE(pageTexts(*doc, page).contains(QStringLiteral("Emissão:")));
    }
    const QStringList first = pageTexts(*doc, 0);
    // These are compared with whole texts of the page, not with parts of them. The 7 is the
    // chamber's total: six halves of lot 1 and one of lot 2.
    for (const char* text : {"2 - Dois", "MATURAÇÃO", "Total de Meias Carcaças na Câmara:", "7",
                             "Identificação dos Lotes:", "15/12/2026 06:30:00", "<Todas>", "105001000185"}) {
        EXPECT_TRUE(first.contains(QString::fromUtf8(text))) << text;
    }
    // A half sent to rendering prints its status in white, whole: wrapped inside its cell.
    QStringList rendering;
    for (const report::TextRun* run : doc->texts(0)) {
        // "MATURAÇÃO" is printed in white too, so it is left out. What remains are the lines of
        // the wrapped status, and joining them with blanks gives the status back only if no word
        // was lost or cut.
        if (QColor(run->color) == QColor(Qt::white) && run->text != QStringLiteral("MATURAÇÃO")) {
            rendering << run->text;
        }
    }
    EXPECT_EQ(rendering.join(u' '), QStringLiteral("CONDENADO GRAX POR CONTAMINACAO EXTENSA DA CARCACA"));
    // A total row per lot: lot 1 has six halves, lot 2 one.
    EXPECT_EQ(first.count(QStringLiteral("TOTAL:")), 2);
    EXPECT_TRUE(first.contains(QStringLiteral("6")));

    const QStringList second = pageTexts(*doc, 1);
    EXPECT_TRUE(second.contains(QStringLiteral("10 - Dez")));
    EXPECT_TRUE(second.contains(QStringLiteral("SEM MATURAÇÃO")));
    // Twenty-two lots: the lot grid continues on a second row.
    const report::TextRun* lot101 = findRun(*doc, 1, QStringLiteral("101"));
    // Lot 121 comes twenty places after lot 101. The same left edge at a lower position shows that
    // it begins again in the same column on a further row.
    const report::TextRun* lot121 = findRun(*doc, 1, QStringLiteral("121"));
    ASSERT_TRUE(lot101 && lot121);
    EXPECT_GT(lot121->pos.y(), lot101->pos.y());
    EXPECT_NEAR(lot121->boxLeft, lot101->boxLeft, 0.01);

    // The summary lists the chambers in text order and legends exactly its codes.
    const QStringList summary = pageTexts(*doc, 2);
    // Text order puts "10 - Dez" before "2 - Dois" because '1' sorts before '2'. The chamber pages
    // run the other way, with chamber 2 first.
    EXPECT_LT(summary.indexOf(QStringLiteral("10 - Dez")), summary.indexOf(QStringLiteral("2 - Dois")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Legenda Habilitações")));
    EXPECT_TRUE(summary.contains(QStringLiteral("UE - União Europeia")));
    EXPECT_TRUE(summary.contains(QStringLiteral("3 - Hematoma")));
    EXPECT_FALSE(summary.contains(QStringLiteral("7 - Contaminação")));
    EXPECT_FALSE(summary.contains(QStringLiteral("Inspetor da Rastreabilidade")));
}

TEST_F(R08WindowTest, FiltersReachTheHeaderAndTheRows) {
    // The blank line is dropped and the others are joined with a comma and a blank, each kept as
    // typed: "UE" and " CHI" give "UE,  CHI", with two blanks after the comma.
    window->edtDestinos->setPlainText(QStringLiteral("UE\n  \n CHI"));  // " CHI" matches no code
    window->edtLote->setPlainText(QStringLiteral("1\n 2"));
    const auto doc = generate();
    EXPECT_EQ(window->modelo().tela().filtrarProcedencia(), 1);
    EXPECT_EQ(window->modelo().tela().listaProcedenciaFiltro(), QStringLiteral("UE,  CHI"));
    EXPECT_EQ(window->modelo().tela().filtrarLote(), 1);
    EXPECT_EQ(window->modelo().tela().listaLoteFiltro(), QStringLiteral("1,  2"));
    // One page for the chamber and one for the summary.
    ASSERT_EQ(doc->pageCount(), 2);  // chamber 2 only (lot 2's B half in chamber 10 is ARAB)
    const QStringList first = pageTexts(*doc, 0);
    // The header prints the lists as typed: the blank before " CHI" stays, though
    // that destination matches no code.
    EXPECT_TRUE(first.contains(QStringLiteral("UE,  CHI")));
    EXPECT_TRUE(first.contains(QStringLiteral("1,  2")));
    // The list is searched for a text equal to "CHI", so the header's "UE,  CHI" does not count;
    // only a row printing that code alone would.
    EXPECT_FALSE(first.contains(QStringLiteral("CHI")));  // carcass 1's B half, stored for CHI
    EXPECT_TRUE(first.contains(QStringLiteral("B3")));

    // A list led by a blank keeps it too.
    window->edtDestinos->clear();
    window->edtLote->setPlainText(QStringLiteral(" 1"));
    EXPECT_TRUE(pageTexts(*generate(), 0).contains(QStringLiteral(" 1")));

    window->edtLote->clear();
    // The lists are worked out again at each preparation, so a cleared memo takes effect only
    // after this call.
    ASSERT_TRUE(window->prepararRelatorio());
    EXPECT_EQ(window->modelo().tela().filtrarProcedencia(), 0);
    EXPECT_EQ(window->modelo().tela().listaLoteFiltro(), QStringLiteral("<Todas>"));
}

TEST_F(R08WindowTest, AListLongerThanTheHeaderHoldsEndsInAnEllipsisAndStillFiltersByAll) {
    QStringList lots;
    for (int i = 0; i < 2000; ++i) {
        // The first 1998 values run from 5000 to 6997; then i = 1998 gives 1 and i = 1999 gives 2.
        // The two lots that exist thus sit in the part the header cuts off, and their halves can
        // print only if the filter uses the whole list.
        lots << QString::number(i < 1998 ? 5000 + i : i - 1997);  // lots 1 and 2 come last
    }
    window->edtLote->setPlainText(lots.join(QLatin1Char('\n')));
    const auto doc = generate();  // the header leaves the page room for its body
    const QStringList all = allTexts(*doc);
    // Filtered by every lot typed: lots 1 and 2 print, chamber 10's lots 101 to 122 do not.
    EXPECT_TRUE(all.contains(QStringLiteral("105001000185")));
    EXPECT_FALSE(all.contains(QStringLiteral("121")));
    const QStringList first = pageTexts(*doc, 0);
    // Only the start and the end of the header's list are checked, each on any run of the page, so
    // the test does not depend on where the text is cut or wrapped.
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const QString& t) { return t.startsWith(QStringLiteral("5000, 5001, 5002,")); }));
    EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                            [](const QString& t) { return t.endsWith(QStringLiteral(", … (2000 itens)")); }));
}

TEST_F(R08WindowTest, CheckBoxesHideAndShowTheirRegions) {
    window->chkExibirConformePara->setChecked(false);
    window->chkExibirAssinatura->setChecked(true);
    const auto doc = generate();
    const QStringList all = allTexts(*doc);
    EXPECT_FALSE(all.contains(QStringLiteral("Conforme Para")));
    EXPECT_FALSE(all.contains(QStringLiteral("TOTAL:")));
    EXPECT_FALSE(all.contains(QStringLiteral("CONDENADO GRAX POR CONTAMINACAO EXTENSA DA CARCACA")));
    EXPECT_TRUE(
        pageTexts(*doc, doc->pageCount() - 1).contains(QStringLiteral("Inspetor da Rastreabilidade")));
    EXPECT_TRUE(
        pageTexts(*doc, doc->pageCount() - 1).contains(QStringLiteral("Supervisor da Rastreabilidade")));
}

// Joining the halves to both openings would list each of them twice, so carcass 105001000185 would
// appear four times and not two. The opening that closes on 15/12 with maturation must win over
// the one that closes on 16/12 without it.
TEST_F(R08WindowTest, ChamberOpenedTwiceListsItsHalvesOnceUnderItsFirstOpening) {
    const auto doc = generateWithALaterOpening();
    ASSERT_EQ(doc->pageCount(), 3);
    const QStringList first = pageTexts(*doc, 0);
    EXPECT_EQ(first.count(QStringLiteral("105001000185")), 2);  // its A and B halves, once each
    EXPECT_TRUE(first.contains(QStringLiteral("15/12/2026 06:30:00")));
    EXPECT_TRUE(first.contains(QStringLiteral("MATURAÇÃO")));
    EXPECT_FALSE(first.contains(QStringLiteral("SEM MATURAÇÃO")));
}

TEST_F(R08WindowTest, PrintWritesThePagesToTheSharedPrinter) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r08.pdf"));
    // This printer is shared and outlives the test, so whatever is set on it here stays for later
    // users. That is why the file name is cleared at the end; the checks in between are EXPECTs,
    // which let the test get that far.
    QPrinter& printer = TCF_Print_Form7::printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    window->setDataAbate(kDay);
    // With the print dialog left on, the click would wait for someone to answer it.
    window->mostrarDialogoImpressao = false;
    window->B_Imprime->click();
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(pdftext::pageCount(pdf), 3);
    const QString text = pdftext::text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Mapeamento de Câmaras de Resfriamento")));
    EXPECT_TRUE(text.contains(QStringLiteral("Página 3 de 3")));
    printer.setOutputFileName(QString());
}

// The session's company does not classify by band nor print the emission date.
class R08WholeCarcassTest : public R08WindowTest {
protected:
    void SetUp() override {
        session.connection().setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("2"));
        R08WindowTest::SetUp();
    }
};

// A whole carcass takes one row marked "AB" where the other company prints its halves apart, so no
// text reads "B" alone. The emission label and the fixed clock's time must both be missing.
TEST_F(R08WholeCarcassTest, WholeCarcassWordingNoEmissionDateBlankClosingDate) {
    ASSERT_EQ(window->linhaProducao(), 20.0);
    const auto doc = generate();
    EXPECT_EQ(window->modelo().consideraMeiasCarcacas(), 0);
    ASSERT_EQ(doc->pageCount(), 2);
    const QStringList first = pageTexts(*doc, 0);
    EXPECT_TRUE(first.contains(QStringLiteral("Total de Carcaças na Câmara:")));
    EXPECT_TRUE(first.contains(QStringLiteral("AB")));
    EXPECT_FALSE(first.contains(QStringLiteral("B")));
    EXPECT_FALSE(first.contains(QStringLiteral("Emissão:")));
    EXPECT_FALSE(first.contains(QStringLiteral("14/12/2026 09:30:00")));
    // Nothing after "Data Fechamento:": the only date on the page is the slaughter day.
    static const QRegularExpression date(QStringLiteral("\\d\\d/\\d\\d/\\d{4}"));
    // The filter keeps every text that holds a date, so the equality also fails if the slaughter
    // day is printed twice or any other date appears.
    EXPECT_EQ(first.filter(date), QStringList{QStringLiteral("14/12/2026")});
}

TEST_F(R08WindowTest, EnterInAMemoMovesOnWithoutANewLine) {
    window->edtDestinos->setPlainText(QStringLiteral("UE"));
    window->activateWindow();
    // Keyboard focus is given only to widgets of the active window, so the test waits for
    // activation before it sets the focus and sends the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->edtDestinos->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window->edtDestinos, Qt::Key_Return);
    EXPECT_EQ(window->edtDestinos->toPlainText(), QStringLiteral("UE"));
    EXPECT_EQ(QApplication::focusWidget(), window->edtLote);
}

// Same day, same helpers, but the version 6 window, which is a subclass of the version 7 one. The
// base fixture's tests are not repeated here: only those declared on this class run with this
// window.
class R08V6WindowTest : public R08WindowTest {
protected:
    std::unique_ptr<Window> makeWindow() override {
        return std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(mainConnection());
    }
};

// The lines of the summary page between two titles, top to bottom.
QStringList linesBetween(const report::Document& doc, int page, const QString& from, const QString& to) {
    // These starting values leave a side open when its title is not on the page: with no `from`
    // the range begins at the top, with no `to` it runs to the bottom. Positions grow downwards.
    double top = -1, bottom = 1e9;
    for (const report::TextRun* run : doc.texts(page)) {
        if (run->text == from) {
            top = run->pos.y();
        } else if (run->text == to) {
            bottom = run->pos.y();
        }
    }
    std::vector<const report::TextRun*> inside;
    for (const report::TextRun* run : doc.texts(page)) {
        // The strict comparisons leave out the titles themselves, and the limit on x leaves out
        // what is printed further to the right.
        if (run->pos.y() > top && run->pos.y() < bottom && run->pos.x() < 110) {
            inside.push_back(run);
        }
    }
    // Sorted by height so that the result does not depend on the order in which the document holds
    // its texts.
    std::sort(inside.begin(), inside.end(), [](auto* a, auto* b) { return a->pos.y() < b->pos.y(); });
    QStringList lines;
    for (const report::TextRun* run : inside) {
        lines.append(run->text);
    }
    return lines;
}

TEST_F(R08V6WindowTest, ThirdLegendExplainsTheStatusCodes) {
    const auto doc = generate();
    const int summary = doc->pageCount() - 1;
    // Between the destination legend and the anomaly legend: one line per distinct code
    // of the statuses that exists, whatever its type; the rendering reason adds only GRAX.
    QStringList conforme = linesBetween(*doc, summary, QStringLiteral("Legenda Conforme Para"),
                                        QStringLiteral("Legenda Anomalias"));
    // Sorting frees the comparison from the printed order, while a code listed twice would still
    // make the lists differ.
    conforme.sort();
    EXPECT_EQ(conforme,
              (QStringList{QStringLiteral("ARAB - Países Árabes"), QStringLiteral("CHI - China"),
                           QStringLiteral("GRAX - GRAXARIA"), QStringLiteral("MI - Mercado Interno"),
                           QStringLiteral("UE - União Europeia")}));
    // The destination legend above it keeps only type P.
    QStringList destinations = linesBetween(*doc, summary, QStringLiteral("Legenda Habilitações"),
                                            QStringLiteral("Legenda Conforme Para"));
    destinations.sort();
    EXPECT_EQ(destinations,
              (QStringList{QStringLiteral("CHI - China"), QStringLiteral("MI - Mercado Interno"),
                           QStringLiteral("UE - União Europeia")}));
}

// Hiding the third legend must not take the anomaly legend below it away. The same box also
// removes the total rows.
TEST_F(R08V6WindowTest, ExibirConformeParaHidesTheThirdLegend) {
    window->chkExibirConformePara->setChecked(false);
    const auto doc = generate();
    const QStringList all = allTexts(*doc);
    EXPECT_FALSE(all.contains(QStringLiteral("Legenda Conforme Para")));
    EXPECT_FALSE(all.contains(QStringLiteral("GRAX - GRAXARIA")));
    EXPECT_TRUE(all.contains(QStringLiteral("Legenda Anomalias")));
    EXPECT_FALSE(all.contains(QStringLiteral("TOTAL:")));
}

TEST_F(R08V6WindowTest, ChamberOpenedTwiceShowsItsFirstOpening) {
    const QStringList first = pageTexts(*generateWithALaterOpening(), 0);
    EXPECT_TRUE(first.contains(QStringLiteral("15/12/2026 06:30")));
    EXPECT_FALSE(first.contains(QStringLiteral("16/12/2026 22:00")));
    EXPECT_FALSE(first.contains(QStringLiteral("SEM MATURAÇÃO")));
}

TEST_F(R08V6WindowTest, ChamberHeaderAndHalvesList) {
    const auto doc = generate();
    // The closing date with hours and minutes, in bold.
    const report::TextRun* closing = findRun(*doc, 0, QStringLiteral("15/12/2026 06:30"));
    ASSERT_NE(closing, nullptr);
    // A run holds an index into the document's font table, not the font itself.
    EXPECT_TRUE(doc->fonts().at(closing->font).bold);

    // A long status wraps and its whole row grows: the next row starts below its last line.
    const report::TextRun* firstLine = findRun(*doc, 0, QStringLiteral("CONDENADO GRAX POR"));
    const report::TextRun* lastLine = findRun(*doc, 0, QStringLiteral("CARCACA"));
    ASSERT_TRUE(firstLine && lastLine);
    EXPECT_GT(lastLine->pos.y(), firstLine->pos.y());
    const auto nextRow =
        testreport::runs(*doc, 0, QStringLiteral("105001000186"));  // carcass 2: its B half is the next row
    ASSERT_EQ(nextRow.size(), 2u);
    EXPECT_GT(nextRow[1]->pos.y(), lastLine->pos.y());

    // Twenty-three lots in an 8-column grid: the ninth starts the second row.
    const report::TextRun* lot2 = findRun(*doc, 1, QStringLiteral("2"));
    // The grid's first row holds 2 and 101 to 107, eight lots in all, so 108 must stand below lot
    // 2 at the same left edge.
    const report::TextRun* lot108 = findRun(*doc, 1, QStringLiteral("108"));
    ASSERT_TRUE(lot2 && lot108);
    EXPECT_NEAR(lot108->boxLeft, lot2->boxLeft, 0.01);
    EXPECT_GT(lot108->pos.y(), lot2->pos.y());

    // Each lot's halves stay in one column, and the lots fill both columns.
    std::set<double> columns;
    for (int s = 1; s <= 22; ++s) {
        // Each "T" text prints twice, once per half of its lot: s = 1 stands for lot 101, s = 22
        // for lot 122. Two different left edges within one pair would mean that the lot was split
        // between the columns.
        const auto halves = testreport::runs(*doc, 1, QStringLiteral("T%1").arg(s));
        ASSERT_EQ(halves.size(), 2u);
        EXPECT_EQ(halves[0]->boxLeft, halves[1]->boxLeft) << "lot " << 100 + s;
        columns.insert(halves[0]->boxLeft);
    }
    EXPECT_EQ(columns.size(), 2u);
}

}  // namespace

// The demo plant's demo day drawn with each text shaped as it is drawn, and with
// repeated texts shaped once: the same words at the same places in the PDF, the
// same pixels on screen.
TEST(R08DemoDayPages, TextsShapedOnceDrawTheSamePages) {
    ModuleSession session;
    // Without the demo database there is nothing to draw, so the test is skipped and not failed.
    if (!useDemoPlantDatabase(session.connection())) {
        GTEST_SKIP() << "R08_PLANT_DB is not set (run through ./run test)";
    }
    CriarDialogosPesquisa();
    std::shared_ptr<report::Document> doc;
    {
        // The window lives in its own block so that it is gone before the lookup dialogs are
        // released. The document is held by the shared pointer outside and is drawn after the
        // window has been destroyed.
        Window window(mainConnection());
        window.show();
        window.setDataAbate(QDate(2026, 12, 14));
        ASSERT_TRUE(window.prepararRelatorio());
        doc = report::LayoutEngine::layout(window.ppRel);
    }
    LiberarDialogosPesquisa();
    ASSERT_GT(doc->pageCount(), 1);

    QTemporaryDir dir;
    auto pdf = [&](const QString& name) {
        const QString file = dir.filePath(name);
        EXPECT_TRUE(report::exportPdf(*doc, file));
        return file;
    };
    auto image = [&](int page) {
        // At 96 pixels per inch a millimetre takes 96 / 25.4, about 3.78 pixels, so an A4 page of
        // 210 x 297 mm fills 794 x 1123.
        QImage out(QSize(794, 1123), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels; without the fill, two drawings of the same page
        // could differ where nothing is painted.
        out.fill(Qt::white);
        QPainter painter(&out);
        report::paintPage(*doc, page, painter, 96 / 25.4);
        return out;
    };
    // The first, second and last pages. The assertion above on the page count makes index 1 valid;
    // in a two-page document the last is simply drawn again.
    const QList<int> pages = {0, 1, doc->pageCount() - 1};
    // The switch applies to all drawing and not to one document, so the order matters: the
    // reference PDF and images are made with it off, before it is turned on for the drawings
    // compared with them.
    report::setKeepShapedTexts(false);
    const QString shapedAsDrawn = pdf(QStringLiteral("as-drawn.pdf"));
    QList<QImage> imagesAsDrawn;
    for (const int page : pages) {
        imagesAsDrawn << image(page);
    }
    report::setKeepShapedTexts(true);
    // The first export shapes each text as it first comes; the second finds them all kept.
    const QStringList kept = {pdf(QStringLiteral("kept-1.pdf")), pdf(QStringLiteral("kept-2.pdf"))};

    const std::vector<pdftext::Word> expected = pdftext::words(shapedAsDrawn);
    // Guards against a comparison that passes because hardly any words were read from the PDF.
    ASSERT_GT(expected.size(), 1000u);
    for (const QString& file : kept) {
        const std::vector<pdftext::Word> got = pdftext::words(file);
        // Asserted before the loop, which indexes both lists with the same i.
        ASSERT_EQ(got.size(), expected.size()) << file.toStdString();
        for (size_t i = 0; i < got.size(); ++i) {
            const pdftext::Word& a = expected[i];
            const pdftext::Word& b = got[i];
            // Coordinates are compared exactly, with no tolerance: keeping a shaped text must not
            // move any word at all.
            ASSERT_TRUE(a.page == b.page && a.text == b.text && a.xMin == b.xMin && a.yMin == b.yMin &&
                        a.xMax == b.xMax && a.yMax == b.yMax)
                << file.toStdString() << ": word " << i << " '" << a.text.toStdString() << "' at " << a.xMin
                << "," << a.yMin << " is '" << b.text.toStdString() << "' at " << b.xMin << "," << b.yMin;
        }
    }
    for (int i = 0; i < pages.size(); ++i) {
        image(pages[i]);  // every text of the page seen once, then drawn from what was kept
        EXPECT_TRUE(image(pages[i]) == imagesAsDrawn[i]) << "page " << pages[i];
    }
}

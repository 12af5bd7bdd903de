// The day's reconciliation on the real database: every expected half printed or
// listed under its reason, the printed ones being those the report's own
// statements print, and the "Conciliação" section of the report window.
#include <memory>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "Clock.h"
#include "U_ZANTO7.h"
#include "GTestQt.h"
#include "LookupDialogs.h"
#include "MessageBox.h"
#include "ModuleSession.h"
#include "R08Conciliacao.h"
#include "R08ConciliacaoFixture.h"
#include "R08Report.h"
#include "ReportBuilder.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"
#include "report/LayoutEngine.h"

namespace {

using Window = TF_RMapeamentoCamaraResfriamentoV7;
const double kLinha = 10;
// On this day every half is on the map; on the next one the fixture leaves out seven halves,
// covering each reason.
const QDate kDiaLimpo(2026, 12, 14);
const QDate kDiaConciliacao(2026, 12, 16);

// Base of the window fixtures below. It gives them the loaded days and a session, which as a base
// member is opened before their window and closed after it.
class R08ConciliacaoTest : public ::testing::Test {
protected:
    // Runs once for each suite, derived fixtures included, and not for each test. The tests of a
    // suite share these rows and must leave them unchanged.
    static void SetUpTestSuite() { r08fixture::loadConciliacaoDay(); }

    r08conciliacao::Conciliacao conciliar(const QDate& dia) {
        return r08::R08Report::conciliacaoDoDia(session.connection(), kLinha, dia);
    }

    // The halves the report prints, read as the window reads them: the master
    // list, and each chamber's halves opened under its first row.
    int metadesImpressasPeloRelatorio(const QDate& dia) {
        // Counts through the report's own datasets with default filters, so the result does not
        // depend on the reconciliation it is compared with.
        R08Datasets r(session.connection());
        r.abrirRelatorio(kLinha, dia, r08::Filtros{});
        QList<QVariant> camaras;
        int metades = 0;
        for (int row = 0; row < r.cds_Relatorio.recordCount(); ++row) {
            r.cds_Relatorio.setRow(row);
            const QVariant camara = r.cds_Relatorio.fieldByName(QStringLiteral("ID_CAMARA")).value();
            // A chamber can come up in more than one master row. Opening it again would add the
            // same halves twice.
            if (!camaras.contains(camara)) {
                camaras.append(camara);
                // Opens the chamber of the master list's current row, so setRow() has to come
                // first.
                r.abrirCamara(r08::Filtros{});
                metades += r.cds_classificado.recordCount();
            }
        }
        return metades;
    }

    ModuleSession session;
};

TEST_F(R08ConciliacaoTest, EveryHalfIsPrintedOrListedUnderItsReasonWithTheWarnings) {
    const r08conciliacao::Conciliacao c = conciliar(kDiaConciliacao);
    // Lines for halves read reason, lot, sequence, half and identity. The identity is the SISBOV
    // number when the carcass has one, as carcass 1 does, and otherwise the ear tag, such as C2.
    // Halves come first, then warnings, then the total.
    EXPECT_EQ(r08conciliacao::linhasTexto(c),
              QStringList({
                  QStringLiteral("lote_outro_dia;60;1;A;105001000000602"),
                  QStringLiteral("lote_outro_dia;60;1;B;105001000000602"),
                  QStringLiteral("sem_endereco;61;2;A;C2"),
                  QStringLiteral("endereco_sem_camara;61;3;A;C3"),
                  QStringLiteral("camara_fora_da_linha;61;4;A;C4"),
                  QStringLiteral("sem_classificacao;61;5;B;C5"),
                  QStringLiteral("outro;62;6;B;C6"),
                  QStringLiteral("aviso;camara_aberta_mais_de_uma_vez;2 - Dois;2"),
                  QStringLiteral("aviso;sisbov_sem_15_digitos;61;7;12345"),
                  QStringLiteral("aviso;anomalia_sem_descricao;9"),
                  QStringLiteral("total;esperadas=14;impressas=7;nao_impressas=7"),
              }));
    EXPECT_EQ(c.carcacas, 7);
    // Seven carcasses make 14 halves: 7 printed plus 7 listed. Carcass 7 has two warnings, yet
    // both its halves count as printed.
    EXPECT_EQ(c.impressas + c.naoImpressas.size(), c.esperadas);
    EXPECT_FALSE(c.completa());
}

// Compares two separate counts of the same halves, on a day with nothing left out and on one with
// omissions. Equal totals alone would not show that the reconciliation agrees with the map.
TEST_F(R08ConciliacaoTest, PrintedHalvesAreThoseTheReportPrints) {
    for (const QDate& dia : {kDiaLimpo, kDiaConciliacao}) {
        SCOPED_TRACE(dia.toString(Qt::ISODate).toStdString());
        const r08conciliacao::Conciliacao c = conciliar(dia);
        EXPECT_EQ(c.impressas, metadesImpressasPeloRelatorio(dia));
        EXPECT_EQ(c.impressas + c.naoImpressas.size(), c.esperadas);
    }
}

TEST_F(R08ConciliacaoTest, ACleanDayHasNothingToList) {
    const r08conciliacao::Conciliacao c = conciliar(kDiaLimpo);
    // Complete means that no half is missing. The two warnings checked below do not make the day
    // incomplete.
    EXPECT_TRUE(c.completa());
    EXPECT_EQ(c.carcacas, 26);
    EXPECT_EQ(c.esperadas, 52);
    EXPECT_EQ(c.impressas, 52);
    // Its identity documents have 12 digits: warnings change no count.
    EXPECT_EQ(c.avisos.size(), 2);
}

// --- the section in the report window -------------------------------------------

// Version 7; version 6 (below) inherits the check box and the section.
class R08ConciliacaoWindowTest : public R08ConciliacaoTest {
protected:
    // Lets a derived fixture choose the window version. It is called from SetUp, not from a
    // constructor, where the override would not yet apply.
    virtual std::unique_ptr<Window> makeWindow() { return std::make_unique<Window>(mainConnection()); }
    void SetUp() override {
        // The search dialogs are created before the window and released after it; TearDown keeps
        // the reverse order.
        CriarDialogosPesquisa();
        window = makeWindow();
        window->show();
    }
    void TearDown() override {
        window.reset();
        LiberarDialogosPesquisa();
    }

    // The texts of every page, one list per page.
    std::vector<QStringList> paginas(const QDate& dia) {
        // Prepares and lays out the report anew on each call, so it reflects the check box and
        // filters as they stand at that moment.
        window->setDataAbate(dia);
        // EXPECT, because ASSERT cannot be used in a function that returns a value. A failed
        // preparation is recorded and the layout still runs.
        EXPECT_TRUE(window->prepararRelatorio());
        const auto doc = report::LayoutEngine::layout(window->ppRel);
        std::vector<QStringList> pages;
        for (int page = 0; page < doc->pageCount(); ++page) {
            pages.push_back(testreport::pageTexts(*doc, page));
        }
        return pages;
    }
    // Joins the pages in order, so that positions can be compared across page breaks.
    static QStringList todas(const std::vector<QStringList>& pages) {
        QStringList all;
        for (const QStringList& p : pages) {
            all += p;
        }
        return all;
    }

    // A fixed time keeps anything printed from this clock equal between two layouts, which the
    // page comparisons rely on. It is declared before the window and so is in force when SetUp
    // creates it.
    core::ScopedClock clock{QDateTime(kDiaLimpo, QTime(9, 30))};
    ui::MessageRecorder messages;
    std::unique_ptr<Window> window;
};

TEST_F(R08ConciliacaoWindowTest, UntickedTheReportIsUnchangedPageForPage) {
    EXPECT_FALSE(window->chkExibirConciliacao->isChecked());
    // Taken on the day with omissions, so the section has something to show once ticked.
    const std::vector<QStringList> before = paginas(kDiaConciliacao);
    EXPECT_FALSE(todas(before).contains(QStringLiteral("Conciliação")));

    // Ticked, the section follows the legends: the pages before it change only in their count.
    window->chkExibirConciliacao->setChecked(true);
    const std::vector<QStringList> with = paginas(kDiaConciliacao);
    // An ASSERT, because the loop below indexes the new pages by the old page numbers.
    ASSERT_GT(with.size(), before.size());
    // The page total grows with the section, so "Página 1 de N" differs on every page and is
    // removed before comparing.
    static const QRegularExpression pageNumber(QStringLiteral("^Página \\d+ de \\d+$"));
    // Leaves out the last old page, where the section may begin below the legends: of five pages,
    // 0 to 3 are compared. Adding 1 on the left avoids the unsigned wrap that size() - 1 would
    // give on an empty list.
    for (size_t page = 0; page + 1 < before.size(); ++page) {
        // Copies, because the untouched lists are needed for the exact comparison at the end.
        QStringList a = with[page], b = before[page];
        a.removeIf([](const QString& t) { return pageNumber.match(t).hasMatch(); });
        b.removeIf([](const QString& t) { return pageNumber.match(t).hasMatch(); });
        EXPECT_EQ(a, b) << "page " << page;
    }

    window->chkExibirConciliacao->setChecked(false);
    // Unticking restores everything, page numbers included.
    EXPECT_EQ(paginas(kDiaConciliacao), before);
}

// Changes only the window created. GoogleTest does not repeat the parent's tests here, so only
// tests declared with this fixture run on version 6.
class R08ConciliacaoV6WindowTest : public R08ConciliacaoWindowTest {
protected:
    std::unique_ptr<Window> makeWindow() override {
        return std::make_unique<TF_RMapeamentoCamaraResfriamentoV6>(mainConnection());
    }
};

TEST_F(R08ConciliacaoV6WindowTest, TheSectionListsTheHalvesByReasonThenTheWarnings) {
    window->chkExibirConciliacao->setChecked(true);
    const QStringList all = todas(paginas(kDiaConciliacao));
    const qsizetype title = all.indexOf(QStringLiteral("Conciliação"));
    ASSERT_GE(title, 0);
    EXPECT_GT(title, all.indexOf(QStringLiteral("Legenda Anomalias")));
    // Everything from the title on, so that a text on the map pages cannot satisfy the checks
    // below.
    const QStringList section = all.mid(title);
    EXPECT_TRUE(
        section.contains(QStringLiteral("Carcaças abatidas: 7    Meias carcaças esperadas: 14    "
                                        "Impressas no mapa: 7    Não impressas: 7")));
    EXPECT_FALSE(section.contains(QStringLiteral("Todas as meias carcaças do dia estão no mapa.")));
    // In printing order. The counts of the six reasons add up to the seven halves not printed; the
    // warnings are counted apart.
    const QStringList groups = {QStringLiteral("Lote datado de outro dia (2)"),
                                QStringLiteral("Sem endereço de estoque (1)"),
                                QStringLiteral("Endereço em nenhuma câmara (1)"),
                                QStringLiteral("Câmara fora das câmaras da linha (1)"),
                                QStringLiteral("Sem classificação (1)"),
                                QStringLiteral("Outro (1)"),
                                QStringLiteral("Avisos (3)")};
    // A missing group gives -1, which is never greater than the previous position, so it fails
    // even when it is the first.
    qsizetype previous = -1;
    for (const QString& group : groups) {
        const qsizetype at = section.indexOf(group);
        EXPECT_GT(at, previous) << group.toStdString();
        previous = at;
    }
    EXPECT_TRUE(section.contains(QStringLiteral("Câmara 2 - Dois aberta 2 vezes no dia")));
    EXPECT_TRUE(section.contains(QStringLiteral("SISBOV sem 15 dígitos: lote 61, seq. 7: 12345")));
    EXPECT_TRUE(section.contains(QStringLiteral("Anomalia 9 sem descrição")));
    // count() matches whole texts, so the warning that begins with SISBOV is not included. Six
    // reasons with halves give six captions.
    EXPECT_EQ(section.count(QStringLiteral("SISBOV")), 6);  // the caption of each group of halves
}

TEST_F(R08ConciliacaoWindowTest, ACleanDaySaysSoAndTheScreenFiltersChangeNothing) {
    window->chkExibirConciliacao->setChecked(true);
    // These filters would narrow the map to one chamber, lot and destination. The reconciliation
    // covers the whole day, so its totals must stay at 26 carcasses and 52 halves.
    window->edtCamara->setPlainText(QStringLiteral("102"));
    window->edtLote->setPlainText(QStringLiteral("1"));
    window->edtDestinos->setPlainText(QStringLiteral("UE"));
    const QStringList all = todas(paginas(kDiaLimpo));
    EXPECT_TRUE(all.contains(QStringLiteral("Todas as meias carcaças do dia estão no mapa.")));
    EXPECT_TRUE(
        all.contains(QStringLiteral("Carcaças abatidas: 26    Meias carcaças esperadas: 52    "
                                    "Impressas no mapa: 52    Não impressas: 0")));
}

}  // namespace

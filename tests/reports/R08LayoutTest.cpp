// Report R08's printed layout over rows held in memory, both versions: every
// value whole in its cell, the summary's headings only over its rows, and the
// reconciliation section.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

#include <QDate>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "R08Layout.h"
#include "ReportBuilder.h"
#include "report/PageCheck.h"
#include "report/ReportItems.h"

namespace {

using namespace report;
using testreport::allTexts;
using testreport::pageTexts;
using testreport::runs;
using testreport::TestReport;

// Eight codes without blanks, so a cell can only wrap this text after a comma or inside a code. It
// starts with "9501,", while a legend line starts with "9501 -", which keeps the two apart when
// the tests search for the list.
const QString kAnomalies = QStringLiteral("9501,9502,9503,9504,9505,9506,9507,95010");

// Destination codes three times as wide as the "Conforme Para" cell.
QString longStatus() {
    // Gives "UE0,UE1,...,UE29", 139 characters without a blank.
    QStringList codes;
    for (int i = 0; i < 30; ++i) {
        codes << QStringLiteral("UE%1").arg(i);
    }
    return codes.join(u',');
}

// Goes into the first summary row only; the master row keeps the short chamber name, so a whole
// print of this text can only come from the summary.
QString longChamber() {
    return QStringLiteral("3 - Resfriamento 3 - Maturação prolongada para exportação com câmara dividida em "
                          "duas alas de trilhos e controle de temperatura por setor");
}

// The test parameter: the layout variant under test and the name that its test cases carry.
struct Version {
    const char* name;
    r08layout::Variant variant;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Version; without it a failure would show the parameter as raw bytes.
void PrintTo(const Version& v, std::ostream* os) {
    *os << v.name;
}

// Starts from the default Variant, which the suite runs as v7, and overrides only these four
// fields, so a changed default in any other field reaches both versions.
r08layout::Variant version6() {
    r08layout::Variant v;
    v.chamberHeaderHeight = 17.5;
    v.lotColumns = 8;
    v.lotColumnWidth = 5.033;
    v.keepLotsTogether = true;
    return v;
}

// One chamber of `halves` halves (ten to a lot), a summary of `summaryRows`
// rows and an anomaly legend of `legendRows` lines, laid out by version.
class R08Layout : public ::testing::TestWithParam<Version> {
protected:
    // The indexes in longRows pick the halves that get the long anomalies and status; the first
    // summary row gets them too. Each test calls this first, then adjusts the report and asks for
    // the layout.
    void build(int halves, const std::vector<int>& longRows, int summaryRows, int legendRows) {
        auto* master = t.data({"DESCRICAO_LINHA", "DATA_ABATE", "DESCRICAOFILTROCAMARA", "SIF", "NUMERO_CAMARA",
                               "CAMARA", "DESC_MATURACAO", "DATA_FECHAMENTO_CAMARA", "USUARIO"},
                              {{"1 - Abate Bovinos", QDate(2026, 12, 14), "<Todas>", "SIF 1234", 3,
                                "3 - Resfriamento 3", "MATURAÇÃO", QVariant(), "r08"}});
        std::vector<QList<QVariant>> rows;
        for (int i = 0; i < halves; ++i) {
            const bool isLong = std::find(longRows.begin(), longRows.end(), i) != longRows.end();
            // Row 55, for example, is lot 6 (55 / 10 + 1), sequence 1055, band B as its index is
            // odd. The first column repeats the chamber total on every row.
            rows.push_back({halves, i / 10 + 1, 1000 + i, i % 2 ? "B" : "A", "UE", "000000105001008",
                            isLong ? kAnomalies : QString(), isLong ? longStatus() : QStringLiteral("UE,CHI"), 0});
        }
        auto* halvesData = t.data({"TOTAL_CAMARA", "SEQ_LOTE", "SEQUENCIA_ABATE", "BANDA", "CLASSIFICACAO",
                                   "NUMERO_DIA", "ANOMALIAS", "STATUS", "GRAXARIA"},
                                  std::move(rows));
        std::vector<QList<QVariant>> summary;
        for (int i = 0; i < summaryRows; ++i) {
            summary.push_back({i == 0 ? longChamber() : QStringLiteral("3 - Resfriamento 3"), "UE",
                               i == 0 ? longStatus() : QStringLiteral("UE"), i == 0 ? kAnomalies : QString(), 2.0,
                               1.0, 1.0});
        }
        auto* summaryData = t.data({"CAMARA", "CLASSIFICACAO_RASTREABILIDADE", "STATUS", "ANOMALIAS",
                                    "TOTAL_CAMARA", "DESCLASSIFICADOS", "CLASSIFICADOS"},
                                   std::move(summary));
        auto* destinations = t.data({"DESCRICAO"}, {{"UE - União Europeia"}});
        std::vector<QList<QVariant>> legend;
        for (int i = 0; i < legendRows; ++i) {
            // A single arg() fills both %1 markers; 60 rows run from "9501 - Anomalia 9501" to
            // "9560 - Anomalia 9560".
            legend.push_back({QStringLiteral("%1 - Anomalia %1").arg(9501 + i)});
        }
        auto* anomalies = t.data({"DESCRICAO"}, std::move(legend));
        lots = t.data({"LOTE"}, {{1}, {2}});
        // The data sets are matched by position, and they all come from t.data(), so two swapped
        // ones could compile and feed the wrong part of the report.
        r08layout::build(t.report, {master, halvesData, destinations, summaryData, lots, anomalies},
                         GetParam().variant);
        conciliacao = t.data(r08layout::kConciliacaoFields, {});
        r08layout::addConciliacao(t.report, conciliacao);
    }

    // How often consecutive lines of one box (right of minX) join to `text`;
    // the blanks where a line wrapped are left out.
    static int occurrences(const Document& doc, const QString& text, double minX = -1) {
        // Takes the string by value, because remove() changes it in place.
        const auto bare = [](QString s) { return s.remove(u' '); };
        const QString wanted = bare(text);
        int found = 0;
        for (int page = 0; page < doc.pageCount(); ++page) {
            const auto texts = doc.texts(page);
            for (size_t i = 0; i < texts.size(); ++i) {
                // A line can open a match only if it is a prefix of the wanted text. An empty line
                // would be a prefix of anything, hence the separate check. minX applies to this
                // first line alone.
                if (texts[i]->text.isEmpty() || !wanted.startsWith(bare(texts[i]->text)) ||
                    texts[i]->pos.x() < minX) {
                    continue;
                }
                QString joined;
                // Adds the following lines as long as the joined text is still a prefix. The short
                // status "UE" also opens longStatus(), but whatever follows it in its row breaks
                // the prefix, so it is not counted.
                for (size_t j = i; j < texts.size() && wanted.startsWith(joined + bare(texts[j]->text)); ++j) {
                    // Lines of one wrapped cell share their box's left edge; a different edge
                    // means the text has moved to a neighbouring cell.
                    if (j > i && std::abs(texts[j]->boxLeft - texts[i]->boxLeft) > 1e-3) {
                        break;
                    }
                    joined += bare(texts[j]->text);
                    if (joined == wanted) {
                        ++found;
                        break;
                    }
                }
            }
        }
        return found;
    }

    TestReport t;
    // Null until build() sets it; kept so that a test can swap the lot rows afterwards and lay out
    // the same report again.
    MemoryPipeline* lots = nullptr;
    MemoryPipeline* conciliacao = nullptr;
};

TEST_P(R08Layout, EveryValueOfTheHalvesListAndTheSummaryPrintsWholeInItsCell) {
    // Long anomalies and status in the first column and, further down, in the second.
    build(80, {0, 55}, 3, 3);
    const auto doc = t.layout();
    ASSERT_TRUE(doc->isComplete());
    for (int page = 0; page < doc->pageCount(); ++page) {
        for (const TextRun* run : doc->texts(page)) {
            EXPECT_FALSE(run->clip) << "page " << page + 1 << ": " << run->text.toStdString();
        }
    }
    // Halves list, both columns (the second starts at half the width), and the
    // summary (its anomalies right of the middle, its status left of it).
    EXPECT_EQ(occurrences(*doc, kAnomalies), 3);
    // The two are half 55, in the second column, and the summary's first row; half 0 lies left of
    // the middle.
    EXPECT_EQ(occurrences(*doc, kAnomalies, r08layout::kWidth / 2), 2);
    EXPECT_EQ(occurrences(*doc, longStatus()), 3);
    // Only half 55 counts here, since the summary prints its status left of the middle.
    EXPECT_EQ(occurrences(*doc, longStatus(), r08layout::kWidth / 2), 1);
    EXPECT_EQ(occurrences(*doc, longChamber()), 1);
    // The anomaly list wraps after its commas, never inside a code.
    int firstLines = 0;
    for (int page = 0; page < doc->pageCount(); ++page) {
        for (const TextRun* run : doc->texts(page)) {
            if (run->text.startsWith(QStringLiteral("9501,"))) {
                ++firstLines;
                // A list that fitted on one line would end in "95010" and fail here, so this also
                // shows that the text really wrapped.
                EXPECT_TRUE(run->text.endsWith(u',')) << run->text.toStdString();
            }
        }
    }
    EXPECT_EQ(firstLines, 3);
}

TEST_P(R08Layout, TheSummaryHeadingsTopNoPageOfLegendsAlone) {
    build(20, {}, 3, 60);
    const auto doc = t.layout();
    ASSERT_TRUE(doc->isComplete());
    const QString heading = QStringLiteral("Motivo Desclassificação");
    int summaryPage = -1;
    for (int page = 0; page < doc->pageCount(); ++page) {
        if (!runs(*doc, page, heading).empty()) {
            // The last page with the heading wins. Were the heading repeated above the legend's
            // final page, summaryPage would equal lastLegendPage and the comparison below would
            // fail.
            summaryPage = page;
        }
    }
    ASSERT_GE(summaryPage, 0);
    int lastLegendPage = -1;
    testreport::firstRun(*doc, QStringLiteral("9560 - Anomalia 9560"), &lastLegendPage);
    EXPECT_GT(lastLegendPage, summaryPage);  // the legend runs on
    for (int page = summaryPage + 1; page < doc->pageCount(); ++page) {
        EXPECT_TRUE(runs(*doc, page, heading).empty()) << "page " << page + 1;
    }
}

TEST_P(R08Layout, TheReconciliationOfACompleteDayPrintsItsCountsUnderItsOwnEntry) {
    build(20, {}, 3, 3);
    auto* section = t.report.find<SubReport>(QStringLiteral("ppSubReportConciliacao"));
    section->setVisible(true);
    ChildReport& child = section->report();
    child.find<Label>(QStringLiteral("ppLabelConciliacaoTotais"))
        ->setCaption(QStringLiteral("Carcaças abatidas: 10    Impressas no mapa: 20    Não impressas: 0"));
    child.find<Label>(QStringLiteral("ppLabelConciliacaoCompleta"))
        ->setCaption(QStringLiteral("Todas as meias carcaças do dia estão no mapa."));
    // One report is laid out twice, so the second pass also shows that the scope text can be
    // switched on after a layout without it.
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered);
        r08layout::setConciliacaoAlcance(t.report, filtered);
        const auto doc = t.layout();
        const QStringList texts = allTexts(*doc);
        const auto title = texts.indexOf(QStringLiteral("Conciliação"));
        ASSERT_GE(title, 0) << texts.join(u'|').toStdString();
        // The two captions must follow the title directly in both passes, so the scope text may
        // not come between them.
        EXPECT_EQ(texts.mid(title + 1, 2),
                  QStringList({"Carcaças abatidas: 10    Impressas no mapa: 20    Não impressas: 0",
                               "Todas as meias carcaças do dia estão no mapa."}));
        EXPECT_EQ(texts.contains(r08layout::kConciliacaoAlcance), filtered);
        ASSERT_FALSE(doc->outline().empty());
        const OutlineEntry& entry = doc->outline().back();
        EXPECT_EQ(entry.caption, QStringLiteral("Conciliação"));
        int page = -1;
        testreport::firstRun(*doc, QStringLiteral("Conciliação"), &page);
        EXPECT_EQ(entry.page, page);
        // The summary's entry comes just before, so the reconciliation adds an entry of its own
        // and does not replace that one.
        EXPECT_EQ(doc->outline()[doc->outline().size() - 2].caption, QStringLiteral("Resumo"));
    }
}

// The lot grid of a chamber whose lots all have so many digits: every number whole
// in its cell, apart from its neighbours, in rows of 20 (version 7) or 8 (version 6).
TEST_P(R08Layout, TheLotGridGivesItsCellsTheWidthOfItsWidestNumber) {
    // Expected rows are the lots divided by the columns, rounded up: 21 lots make 2 rows of 20
    // columns (20 + 1) and 3 rows of 8 (8 + 8 + 5).
    struct Case {
        int digits;
        int lots;
        int rowsV7;
        int rowsV6;
    };
    // Built once; each case below only replaces the lot rows before a new layout.
    build(2, {}, 1, 1);
    for (const Case& c : {Case{1, 1, 1, 1}, Case{1, 20, 1, 3}, Case{1, 21, 2, 3}, Case{5, 1, 1, 1},
                          Case{5, 20, 1, 3}, Case{5, 21, 2, 3}, Case{6, 1, 1, 1}, Case{6, 20, 1, 3},
                          Case{6, 21, 2, 3}}) {
        SCOPED_TRACE(QStringLiteral("%1 lots of %2 digits").arg(c.lots).arg(c.digits).toStdString());
        // Repeats the digit 9, so 6 digits give 999999, and every lot of a case prints the same
        // text.
        const QString number = QString(c.digits, u'9');
        lots->setRows(std::vector<QList<QVariant>>(size_t(c.lots), QList<QVariant>{number.toInt()}));
        const auto doc = t.layout();
        std::set<double> rows;
        int printed = 0;
        for (const TextRun* run : doc->texts(0)) {
            // Compares the whole run, so a number split over two lines would be missing from the
            // count. Distinct heights then give the number of grid rows.
            if (run->text == number) {
                ++printed;
                rows.insert(run->pos.y());
            }
        }
        EXPECT_EQ(printed, c.lots);
        EXPECT_EQ(int(rows.size()), GetParam().variant.lotColumns == 20 ? c.rowsV7 : c.rowsV6);
        for (const PageFault& fault : checkPages(*doc)) {
            ADD_FAILURE() << describe(fault).toStdString();
        }
    }
}

// The last argument names each case by its version, giving test names that end in /v7 and /v6;
// these names must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Versions, R08Layout,
                         ::testing::Values(Version{"v7", r08layout::Variant{}}, Version{"v6", version6()}),
                         [](const ::testing::TestParamInfo<Version>& info) { return info.param.name; });

}  // namespace

// The sample report laid out whole: what every page must hold, what the
// options hide, and the command that renders it to PDF.
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfText.h"
#include "ReportBuilder.h"
#include "report/LayoutEngine.h"
#include "sample_report/SampleReport.h"

namespace {

using namespace report;
using testreport::pageTexts;

// 210 less 6.35 less 6 puts the footer's top edge at 197.65.
constexpr double kFooterTop = 210 - 6.35 - 6;

// The sample report is gone when this returns and only the document lives on. Tests that also need
// the sample's data build their own SampleReport.
std::shared_ptr<Document> layoutSample(const sample::Options& options) {
    sample::SampleReport s(options);
    return LayoutEngine::layout(s.report());
}

// contains on a string list compares whole entries, so text must equal a complete run and not just
// a part of one.
bool anywhere(const Document& doc, const QString& text) {
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (pageTexts(doc, page).contains(text)) {
            return true;
        }
    }
    return false;
}

TEST(SampleReportTest, EveryPageKeepsItsBodyAboveTheFooterAndNumbersItself) {
    sample::Options options;
    options.rows = 1000;
    sample::SampleReport s(options);
    const auto doc = LayoutEngine::layout(s.report());
    ASSERT_GT(doc->pageCount(), 5);
    for (int page = 0; page < doc->pageCount(); ++page) {
        // Pages are counted from 0 but printed from 1. The total is known only when layout has
        // ended, so this also checks that it was filled in on the early pages.
        EXPECT_TRUE(pageTexts(*doc, page)
                        .contains(QStringLiteral("Página %1 de %2").arg(page + 1).arg(doc->pageCount())))
            << page;
        for (const DrawItem& item : doc->page(page).items) {
            // An item crosses if it starts above the line and ends below it. Body items that end
            // on the line and footer items that start on it both pass, and 1e-6 absorbs rounding.
            const bool crosses = itemTop(item) < kFooterTop - 1e-6 && itemBottom(item) > kFooterTop + 1e-6;
            EXPECT_FALSE(crosses) << "page " << page << " item from " << itemTop(item) << " to "
                                  << itemBottom(item);
        }
    }
    // One page group per chamber: each chamber header opens a page.
    int chamber = 0;
    // Looks for the chambers in their order and moves on by at most one per page. The count
    // therefore reaches the number of chambers only if each has its header on a page later than
    // the one before.
    for (int page = 0; page < doc->pageCount() && chamber < int(s.data().chambers.size()); ++page) {
        if (pageTexts(*doc, page).contains(s.data().chambers[size_t(chamber)].description)) {
            // The first test keeps page - 1 from being read for chamber 0, which may be on page 0.
            // Any later chamber is found on page 1 or after, because each one found uses up a
            // page.
            EXPECT_TRUE(chamber == 0 ||
                        !pageTexts(*doc, page - 1).contains(s.data().chambers[size_t(chamber)].description));
            ++chamber;
        }
    }
    EXPECT_EQ(chamber, int(s.data().chambers.size()));
    // The summary starts on a page of its own and the last page closes it.
    const QStringList last = pageTexts(*doc, doc->pageCount() - 1);
    // This signature line belongs to the end of the summary, so finding it shows that layout got
    // through the whole report.
    EXPECT_TRUE(last.contains(QStringLiteral("Supervisor da Rastreabilidade")));
}

// The red box and the white text are looked for separately over the whole document. The test asks
// that both occur, not that the text lies on the box.
TEST(SampleReportTest, HalvesSentToRenderingPrintWhiteOnRed) {
    sample::Options options;
    options.rows = 1000;
    const auto doc = layoutSample(options);
    bool redBox = false;
    bool whiteText = false;
    for (int page = 0; page < doc->pageCount(); ++page) {
        for (const DrawItem& item : doc->page(page).items) {
            if (const auto* box = std::get_if<BoxItem>(&item)) {
                redBox = redBox || box->fill == QColor(Qt::red).rgba();
            } else if (const auto* run = std::get_if<TextRun>(&item)) {
                whiteText = whiteText || (run->color == QColor(Qt::white).rgba() &&
                                          run->text.startsWith(QLatin1String("GRAX")));
            }
        }
    }
    EXPECT_TRUE(redBox);
    EXPECT_TRUE(whiteText);
}

struct OptionCase {
    const char* name;
    // Changes the default options for this case; doing nothing leaves everything shown.
    std::function<void(sample::Options&)> set;
    QStringList present;
    QStringList absent;
};

class SampleOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SampleOptionsTest, PrintsWhatTheOptionsShow) {
    sample::Options options;
    options.rows = 120;
    // Runs after rows is set, so a case could choose its own number of rows.
    GetParam().set(options);
    const auto doc = layoutSample(options);
    for (const QString& text : GetParam().present) {
        EXPECT_TRUE(anywhere(*doc, text)) << text.toStdString();
    }
    for (const QString& text : GetParam().absent) {
        EXPECT_FALSE(anywhere(*doc, text)) << text.toStdString();
    }
}

// The cases that hide something also name texts that must remain, so a report that came out empty
// would fail too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleOptionsTest,
    ::testing::Values(OptionCase{"everything shown",
                                 [](sample::Options&) {},
                                 {"Conforme Para", "TOTAL:", "Legenda Conforme Para",
                                  "Inspetor da Rastreabilidade",
                                  "Emissão:", "Total de Meias Carcaças na Câmara:"},
                                 {}},
                      OptionCase{"conforme para hidden",
                                 [](sample::Options& o) { o.showConformePara = false; },
                                 {"Legenda Habilitações", "Legenda Anomalias"},
                                 {"Conforme Para", "TOTAL:", "Legenda Conforme Para"}},
                      OptionCase{"signature hidden",
                                 [](sample::Options& o) { o.showSignature = false; },
                                 {"Legenda Anomalias"},
                                 {"Inspetor da Rastreabilidade", "Supervisor da Rastreabilidade"}},
                      OptionCase{"no emission date, no band classification",
                                 [](sample::Options& o) {
                                     o.printEmissionDate = false;
                                     // Without the classification the label reads "Total de
                                     // Carcaças" in place of "Total de Meias Carcaças". Whole runs
                                     // are compared, so the one cannot pass for the other.
                                     o.bandClassification = false;
                                 },
                                 {"Total de Carcaças na Câmara:"},
                                 {"Emissão:", "Total de Meias Carcaças na Câmara:"}}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::to_string(info.index); });

TEST(SampleReportTest, RenderCommandWritesThePdf) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("amostra.pdf"));
    QProcess process;
    // R08_RENDER_SAMPLE has to be defined as a string literal holding the command to run, since
    // QStringLiteral accepts nothing else.
    process.start(QStringLiteral(R08_RENDER_SAMPLE), {QStringLiteral("250"), out});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    sample::Options options;
    options.rows = 250;
    // Lays out the same number of rows in this process and expects as many pages. This needs the
    // sample to come out the same each time and the command to use the default options. If pdfinfo
    // fails the count is -1 and the check fails.
    EXPECT_EQ(pdftext::pageCount(out), layoutSample(options)->pageCount());
    EXPECT_TRUE(pdftext::text(out).contains(QStringLiteral("Identificação dos Lotes:")));

    QProcess wrong;
    wrong.start(QStringLiteral(R08_RENDER_SAMPLE), {QStringLiteral("muitas")});
    ASSERT_TRUE(wrong.waitForFinished(60000));
    // A row count that is not a number, with no output path after it, has to end with exit code 2
    // and not with a crash or a success.
    EXPECT_EQ(wrong.exitCode(), 2);
}

}  // namespace

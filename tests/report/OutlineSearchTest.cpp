// The outline a report names while it is laid out, and finding printed text in
// the laid-out pages.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfText.h"
#include "ReportBuilder.h"
#include "report/PdfExport.h"
#include "report/TextSearch.h"
#include "sample_report/SampleReport.h"

namespace {

using namespace report;

using sample::makeSample;

// The first page whose texts include text.
int pageWith(const Document& doc, const QString& text) {
    // firstRun writes through the pointer only when it finds a run whose whole text equals text,
    // so -1 comes back when no page has it.
    int page = -1;
    testreport::firstRun(doc, text, &page);
    return page;
}

TEST(OutlineTest, TheSampleReportHasANodePerChamberThenTheSummary) {
    auto sample = makeSample(900);
    const auto doc = LayoutEngine::layout(sample->report());
    const auto& chambers = sample->data().chambers;
    const auto& outline = doc->outline();
    // Must hold before the loop, which reads outline[i + 1]. For the last chamber that entry is
    // the summary's node, hence the one extra.
    ASSERT_EQ(outline.size(), chambers.size() + 1);
    for (size_t i = 0; i < chambers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outline[i].caption, QStringLiteral("Câmara: %1").arg(chambers[i].description));
        // The node's first page is the one with the chamber's header; its pages
        // run to the page before the next chamber, which starts a new page.
        EXPECT_EQ(outline[i].page, pageWith(*doc, chambers[i].description));
        EXPECT_EQ(outline[i].lastPage, outline[i + 1].page - 1);
        // Pins the node to the upper part of the page, within 60 of the printable top, and not to
        // an exact offset.
        EXPECT_NEAR(outline[i].y, sample->report().printableRect().top(), 60);
    }
    EXPECT_EQ(outline.front().page, 0);
    EXPECT_EQ(outline.back().caption, QStringLiteral("Resumo"));
    // No node follows the summary to bound it, so its range has to run to the last page of the
    // document.
    EXPECT_EQ(outline.back().lastPage, doc->pageCount() - 1);
}

// Rows with GROUP 1, 1, 2, 3, 3 make three groups. As each group and the summary start a new page,
// the groups open on pages 0, 1 and 2 and the summary on page 3. The cases change only captions
// and header visibility, so the page numbers in the expected nodes stay the same.
TEST(OutlineTest, GroupsAndBandsNameNodesOnlyWhenGivenACaption) {
    struct Case {
        const char* name;
        bool groupCaption;
        bool headerVisible;
        bool summaryCaption;
        QStringList expected;  // caption@page
    };
    const std::vector<Case> cases = {
        {"group and summary", true, true, true, {"G1@0", "G2@1", "G3@2", "Fim@3"}},
        {"no captions", false, true, false, {}},
        {"hidden header still starts its node", true, false, false, {"G1@0", "G2@1", "G3@2"}},
        {"summary only", false, true, true, {"Fim@3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testreport::TestReport t;
        // The pipeline belongs to t, so this pointer, and the copy the caption lambda holds, last
        // until the end of this pass of the loop.
        auto* rows = t.data({QStringLiteral("GROUP"), QStringLiteral("NAME")}, {{1, QStringLiteral("a")},
                                                                                {1, QStringLiteral("b")},
                                                                                {2, QStringLiteral("c")},
                                                                                {3, QStringLiteral("d")},
                                                                                {3, QStringLiteral("e")}});
        t.report.setDataPipeline(rows);
        t.report.detail().setHeight(10);
        t.report.detail().add<DBText>(QStringLiteral("name"), QRectF(0, 0, 50, 10), rows,
                                      QStringLiteral("NAME"));
        Group& group = t.report.addGroup(QStringLiteral("GROUP"));
        group.setNewPage(true);
        group.header().setHeight(10);
        // The header keeps its height of 10 but is hidden. The group's node must still appear, on
        // the page where the group starts.
        group.header().setVisible(c.headerVisible);
        if (c.groupCaption) {
            // Read on the group's first row.
            group.setOutlineCaption(
                [rows] { return QStringLiteral("G%1").arg(rows->value(QStringLiteral("GROUP")).toInt()); });
        }
        t.report.summary().setHeight(10);
        t.report.summary().setNewPage(true);
        t.report.summary().add<Label>(QStringLiteral("end"), QRectF(0, 0, 50, 10), QStringLiteral("fim"));
        if (c.summaryCaption) {
            t.report.summary().setOutlineCaption(QStringLiteral("Fim"));
        }
        const auto doc = t.layout();
        QStringList nodes;
        for (const OutlineEntry& entry : doc->outline()) {
            nodes << QStringLiteral("%1@%2").arg(entry.caption).arg(entry.page);
        }
        EXPECT_EQ(nodes, c.expected);
    }
}

TEST(TextSearchTest, FoldingIgnoresCaseAndAccents) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Câmara"), QStringLiteral("camara")},
        {QStringLiteral("MATURAÇÃO"), QStringLiteral("maturacao")},
        {QStringLiteral("Habilitação: União Européia"), QStringLiteral("habilitacao: uniao europeia")},
        {QStringLiteral("SISBOV 105001000185"), QStringLiteral("sisbov 105001000185")},
        {QStringLiteral("Ñandú Ü"), QStringLiteral("nandu u")},
    };
    for (const auto& [text, folded] : cases) {
        std::vector<int> map;
        EXPECT_EQ(foldForSearch(text, &map), folded) << text.toStdString();
        // One map entry per folded character is required. Checking it first also means back() is
        // not called on an empty vector, as no folded text here is empty.
        ASSERT_EQ(map.size(), size_t(folded.size()));
        // The last folded character must lead back to the last character of the source: for
        // "Câmara" the map has six entries and ends in 5.
        EXPECT_EQ(map.back(), text.size() - 1);
    }
}

TEST(TextSearchTest, FindsEveryPrintedPlaceWhateverTheCaseAndAccents) {
    auto sample = makeSample(300);
    const auto doc = LayoutEngine::layout(sample->report());
    // Every run that holds the word, in page order, however it is written.
    int expected = 0;
    for (int page = 0; page < doc->pageCount(); ++page) {
        for (const TextRun* run : doc->texts(page)) {
            // Qt's count ignores case but not accents. The total therefore equals the hits only
            // while the sample writes this word with its accent wherever it prints it.
            expected += int(run->text.count(QStringLiteral("câmara"), Qt::CaseInsensitive));
        }
    }
    // More matches than pages means that at least one page holds two or more, so the test also
    // covers several hits on one page.
    ASSERT_GT(expected, doc->pageCount());
    for (const QString& query :
         {QStringLiteral("camara"), QStringLiteral("CAMARA"), QStringLiteral("Câmara")}) {
        TextSearch search;
        search.setQuery(query);
        EXPECT_TRUE(search.update(*doc));
        EXPECT_EQ(int(search.hits().size()), expected) << query.toStdString();
        // Only the page is compared. Hits on the same page count as equal, so their order among
        // themselves is not tested.
        EXPECT_TRUE(std::is_sorted(search.hits().begin(), search.hits().end(),
                                   [](const TextHit& a, const TextHit& b) { return a.page < b.page; }));
    }
    TextSearch none;
    none.setQuery(QStringLiteral("inexistente"));
    // update answers false for a word the document lacks, where the queries above get true.
    EXPECT_FALSE(none.update(*doc));
    EXPECT_TRUE(none.hits().empty());
}

TEST(TextSearchTest, AHitsBoxIsWhereThePdfReaderFindsTheWord) {
    auto sample = makeSample(300);
    const auto doc = LayoutEngine::layout(sample->report());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("busca.pdf"));
    ASSERT_TRUE(exportPdf(*doc, pdf));
    const auto words = pdftext::words(pdf);
    TextSearch search;
    search.setQuery(QStringLiteral("fechamento"));  // inside "Data Fechamento:"
    search.update(*doc);
    ASSERT_FALSE(search.hits().empty());
    // The PDF tool gives points, 72 to the inch, and hit boxes are in millimetres: 72 points
    // become 25.4 mm.
    constexpr double mmPerPt = 25.4 / 72;
    for (const TextHit& hit : search.hits()) {
        // The word can be printed more than once on a page, so page and text alone could pick
        // another copy. The left edge, equal to within 0.3 mm, picks the one this hit stands for.
        const auto word = std::find_if(words.begin(), words.end(), [&](const pdftext::Word& w) {
            return w.page == hit.page && w.text == QStringLiteral("Fechamento:") &&
                   std::abs(w.xMin * mmPerPt - hit.box.left()) < 0.3;
        });
        ASSERT_NE(word, words.end()) << "page " << hit.page;
        // The box covers "Fechamento", the colon left out.
        EXPECT_LT(hit.box.right(), word->xMax * mmPerPt);
        // Two millimetres are allowed for the colon, which the PDF tool counts as part of the
        // word. A box ending earlier than that would cut into "Fechamento" itself.
        EXPECT_GT(hit.box.right(), word->xMax * mmPerPt - 2);
        // The box must span the height of the word, with half a millimetre of slack at the top and
        // at the bottom.
        EXPECT_LT(hit.box.top(), word->yMin * mmPerPt + 0.5);
        EXPECT_GT(hit.box.bottom(), word->yMax * mmPerPt - 0.5);
    }
}

TEST(TextSearchTest, SearchingWhileLayoutGoesOnFindsWhatSearchingAtTheEndFinds) {
    auto sample = makeSample(600);
    LayoutEngine engine(sample->report());
    TextSearch growing;
    growing.setQuery(QStringLiteral("lote"));
    engine.start();
    while (engine.step()) {
        // Passing the count of completed pages keeps the search off a page that is still being
        // filled.
        growing.update(*engine.document(), engine.completedPages());
    }
    // When step() returns false the loop ends without running its body, so pages completed by that
    // last step are searched only here.
    growing.update(*engine.document(), engine.completedPages());
    TextSearch atEnd;
    atEnd.setQuery(QStringLiteral("LOTE"));
    atEnd.update(*engine.document());
    EXPECT_FALSE(atEnd.hits().empty());
    // Equal lists show that the repeated updates neither dropped a page nor reported a hit twice.
    // The two queries differ in case, which must not matter either.
    EXPECT_EQ(growing.hits(), atEnd.hits());
    EXPECT_EQ(atEnd.firstHitFrom(0), 0);
    // firstHitFrom gives an index into the hits. The page count is one past the last page, so
    // nothing can follow it and the answer is -1.
    EXPECT_EQ(atEnd.firstHitFrom(engine.document()->pageCount()), -1);
}

}  // namespace

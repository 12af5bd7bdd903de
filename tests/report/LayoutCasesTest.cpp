// Pagination and band layout, case by case, on real reports laid out into pages.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "ReportBuilder.h"
#include "report/PagePainter.h"
#include "report/TextMeasure.h"

namespace {

using namespace report;
using testreport::boxes;
using testreport::firstRun;
using testreport::numbered;
using testreport::pageTexts;
using testreport::runs;
using testreport::TestReport;

// Millimetres. Checks that add up measured line heights use a looser 1e-4 instead.
constexpr double kTol = 1e-6;

// Measured at run time because the height depends on the font the machine provides; the growth
// checks multiply it by the number of lines they find in the document.
double lineHeight() {
    TextMeasure measure;
    return measure.line(FontStyle()).height;
}

// The item is named "t" plus its field. The pointer is returned so that a caller can go on to set
// a display format or wrapping in the same expression.
DBText* text(ItemContainer& c, const QRectF& r, Pipeline* p, const QString& field) {
    return c.add<DBText>(QStringLiteral("t") + field, r, p, field);
}

// A flowing subreport over `rows` in two columns of 50 mm, with a 5 mm column
// header and 10 mm rows.
ChildReport& twoColumnList(TestReport& t, MemoryPipeline* rows) {
    // The design height of 0 sets no limit in Flow mode: the rows run down the first 50 mm column
    // to the foot of the page before the second one starts.
    SubReport* sub = t.report.detail().add<SubReport>(QStringLiteral("list"), QRectF(0, 0, 100, 0));
    sub->setMode(SubReport::Mode::Flow);
    ChildReport& child = sub->report();
    child.setDataPipeline(rows);
    child.setColumns(2, 50);
    child.columnHeader().setHeight(5);
    child.columnHeader().add<Label>(QStringLiteral("head"), QRectF(0, 0, 50, 5), QStringLiteral("Cabeçalho"));
    child.detail().setHeight(10);
    text(child.detail(), QRectF(0, 0, 50, 10), rows, QStringLiteral("NAME"));
    return child;
}

// A summary subreport kept together, flowing from the main summary band: a 5 mm
// heading "Títulos" over `rows` rows of 5 mm ("s1", "s2", ...).
ChildReport& keptTogetherSummary(TestReport& t, int rows) {
    auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("s"), rows));
    SubReport* sub = t.report.summary().add<SubReport>(QStringLiteral("sub"), QRectF(0, 0, 100, 0));
    sub->setMode(SubReport::Mode::Flow);
    // Keeping together can hold only while the list fits a page of 100 mm: the heading and up to
    // 19 rows, 5 + 19 * 5 = 100. A longer list has to break.
    sub->setKeepTogether(true);
    ChildReport& child = sub->report();
    child.setDataPipeline(p);
    child.columnHeader().setHeight(5);
    child.columnHeader().add<Label>(QStringLiteral("head"), QRectF(0, 0, 50, 5), QStringLiteral("Títulos"));
    child.detail().setHeight(5);
    text(child.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
    return child;
}

// Lots of a given size as rows (LOT, NAME): lot 1 "a1".., lot 2 "b1"..
MemoryPipeline* lots(TestReport& t, std::vector<int> sizes) {
    // Sizes {8, 3} give (1, "a1") to (1, "a8"), then (2, "b1") to (2, "b3"). The rows of a lot
    // stay next to each other, so each lot forms one group. A size of 0 adds no rows but still
    // uses up its lot number and letter.
    std::vector<QList<QVariant>> rows;
    for (size_t lot = 0; lot < sizes.size(); ++lot) {
        for (int i = 1; i <= sizes[lot]; ++i) {
            rows.push_back({int(lot) + 1, QString(QChar('a' + int(lot))) + QString::number(i)});
        }
    }
    return t.data({QStringLiteral("LOT"), QStringLiteral("NAME")}, std::move(rows));
}

// The footer belongs to the lot that is kept together: with the 10 mm rows of twoColumnList, a lot
// of three needs 3 * 10 + 5 = 35 mm in one column.
void keepLotsTogether(ChildReport& child) {
    Group& lot = child.addGroup(QStringLiteral("LOT"));
    lot.setKeepTogether(true);
    lot.footer().setHeight(5);
    lot.footer().add<Label>(QStringLiteral("total"), QRectF(0, 0, 50, 5), QStringLiteral("Total"));
}

// A legend: a stretching subreport with a title and `count` rows of 4 mm.
SubReport* legend(TestReport& t, Band& band, int index, double top, int count) {
    // The index goes into the rows as well as the names and title: legend 2 holds "x2.1", "x2.2"
    // and so on, so a check can tell several legends of one band apart.
    auto* rows = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("x%1.").arg(index), count));
    // Every legend is designed 10 mm high whatever its row count. Laid out it takes 5 + 4 * count:
    // 25 mm for five rows, 13 for two. The cases on shifting and page breaks work with that
    // difference.
    SubReport* sub = band.add<SubReport>(QStringLiteral("legend%1").arg(index), QRectF(0, top, 50, 10));
    sub->setKeepTogether(true);
    ChildReport& child = sub->report();
    child.setDataPipeline(rows);
    child.title().setHeight(5);
    child.title().add<Label>(QStringLiteral("title%1").arg(index), QRectF(0, 0, 50, 5),
                             QStringLiteral("Legenda %1").arg(index));
    child.detail().setHeight(4);
    text(child.detail(), QRectF(0, 0, 50, 4), rows, QStringLiteral("NAME"));
    return sub;
}

// Drawing items that cross the line at y on any page; a page footer's items lie
// below the body's bottom and body items above it, none across.
QStringList crossing(const Document& doc, double y) {
    // Returns descriptions rather than a count, so that comparing with an empty list prints the
    // offending items when a check fails.
    QStringList out;
    for (int page = 0; page < doc.pageCount(); ++page) {
        for (const DrawItem& item : doc.page(page).items) {
            // The slack on both sides lets an item end or begin exactly at y, as the last row
            // above a footer and the footer itself do.
            if (itemTop(item) < y - 1e-4 && itemBottom(item) > y + 1e-4) {
                const auto* run = std::get_if<TextRun>(&item);
                out << QStringLiteral("page %1: %2 from %3 to %4")
                           .arg(page)
                           .arg(run ? run->text : QStringLiteral("item"))
                           .arg(itemTop(item))
                           .arg(itemBottom(item));
            }
        }
    }
    return out;
}

// Every text of the document, all pages.
QStringList allTexts(const Document& doc) {
    QStringList out;
    for (int page = 0; page < doc.pageCount(); ++page) {
        out << pageTexts(doc, page);
    }
    return out;
}

// With a height of 10 the body of the 100 mm page ends at 90, the line that the checks pass to
// crossing().
void addPageFooter(TestReport& t, double height) {
    t.report.pageFooter().setHeight(height);
    t.report.pageFooter().add<Label>(QStringLiteral("footer"), QRectF(0, 0, 50, height),
                                     QStringLiteral("Rodapé"));
}

// Dark pixels of a page painted at 10 pixels to the millimetre inside a rectangle in millimetres.
int ink(const Document& doc, int page, const QRectF& mm) {
    constexpr double dotsPerMm = 10;
    // A new QImage holds undefined pixels, so it is filled with white before anything is counted
    // as ink.
    QImage image((doc.pageSize() * dotsPerMm).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(doc, page, painter, dotsPerMm);
    // Painting has to be finished before the pixels of the image are read.
    painter.end();
    // The rectangle is widened to whole pixels and then cut to the image, because pixel() must not
    // be asked for a point outside it. For example, 20 to 25 mm across becomes pixels 200 to 249.
    const QRect px = QRectF(mm.topLeft() * dotsPerMm, mm.size() * dotsPerMm).toAlignedRect() & image.rect();
    int count = 0;
    // bottom() and right() of a QRect are the last pixels inside it, hence the <= in both loops.
    for (int y = px.top(); y <= px.bottom(); ++y) {
        for (int x = px.left(); x <= px.right(); ++x) {
            // Pixels lighter than middle grey are left out, so the faint edge of a smoothed glyph
            // does not count as ink.
            count += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return count;
}

// build fills an empty report before layout and check reads the finished document. An ASSERT that
// fails inside check leaves just that lambda, which is enough because nothing follows it in the
// test.
struct LayoutCase {
    const char* name;
    std::function<void(TestReport&)> build;
    std::function<void(const Document&)> check;
};

class LayoutCasesTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCasesTest, LaysOutAsExpected) {
    const LayoutCase& c = GetParam();
    // Each case gets a report of its own. It is also the source of the data pipelines that the
    // items point to, so it stays alive through the layout and the check.
    TestReport t;
    c.build(t);
    const auto doc = t.layout();
    // The checks rely on the page count and on the last page, so a document that is not finished
    // stops the test here.
    ASSERT_TRUE(doc->isComplete());
    c.check(*doc);
}

// Three detail rows, a 10 mm page footer and a summary band set to start a new page.
Band& threeRowsThenSummaryOnANewPage(TestReport& t) {
    // The three rows end at 15 mm, far above the footer at 90, so a second page could come only
    // from setNewPage. The caller gives the returned band its height and contents, and decides
    // whether anything is left to print.
    addPageFooter(t, 10);
    auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 3));
    t.report.setDataPipeline(p);
    t.report.detail().setHeight(5);
    text(t.report.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
    Band& summary = t.report.summary();
    summary.setNewPage(true);
    return summary;
}

const std::vector<LayoutCase> kCases = {
    {"group on a new page",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("G"), QStringLiteral("NAME")}, {{1, QStringLiteral("a")},
                                                                          {1, QStringLiteral("b")},
                                                                          {2, QStringLiteral("c")},
                                                                          {3, QStringLiteral("d")}});
         t.report.setDataPipeline(p);
         Group& g = t.report.addGroup(QStringLiteral("G"));
         // The break comes between groups and not before the first one: groups of 2, 1 and 1 rows
         // make three pages, with no empty page in front.
         g.setNewPage(true);
         g.header().setHeight(5);
         // The quoted part of the format is printed literally and the 0 stands for the number, so
         // G = 1 comes out as "Grupo 1".
         text(g.header(), QRectF(0, 0, 50, 5), p, QStringLiteral("G"))
             ->setDisplayFormat(QStringLiteral("\"Grupo \"0"));
         t.report.detail().setHeight(5);
         text(t.report.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 3);
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"Grupo 1", "a", "b"}));
         EXPECT_EQ(pageTexts(doc, 1), QStringList({"Grupo 2", "c"}));
         EXPECT_EQ(pageTexts(doc, 2), QStringList({"Grupo 3", "d"}));
     }},
    {"column header at the top of both columns",
     [](TestReport& t) {
         // Nine 10 mm rows fit under the 5 mm header, 5 + 90 = 95, and a tenth would end at 105.
         // So r10 opens the second column, and the remaining six rows keep the list on one page.
         twoColumnList(t, t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 15)));
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 1);
         const auto headers = runs(doc, 0, QStringLiteral("Cabeçalho"));
         ASSERT_EQ(headers.size(), 2u);
         EXPECT_NEAR(headers[0]->pos.x(), 0, kTol);
         EXPECT_NEAR(headers[1]->pos.x(), 50, kTol);
         EXPECT_NEAR(headers[1]->pos.y(), 0, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("r9"))->pos.x(), 0, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("r10"))->pos.x(), 50, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("r10"))->pos.y(), 5, kTol);
     }},
    {"a lot kept together moves to the next column",
     [](TestReport& t) {
         // Lot 1 ends at 5 + 80 + 5 = 90 mm. Lot 2 needs 35 mm and finds 10: b1 alone would fit
         // there, so finding it in the second column shows that the lot moved as a whole.
         keepLotsTogether(twoColumnList(t, lots(t, {8, 3})));
     },
     [](const Document& doc) {
         EXPECT_NEAR(firstRun(doc, QStringLiteral("a8"))->pos.x(), 0, kTol);
         for (const char* name : {"b1", "b2", "b3"}) {
             EXPECT_NEAR(firstRun(doc, QString::fromLatin1(name))->pos.x(), 50, kTol) << name;
         }
         EXPECT_NEAR(firstRun(doc, QStringLiteral("b1"))->pos.y(), 5, kTol);
         EXPECT_EQ(runs(doc, 0, QStringLiteral("Total")).size(), 2u);
     }},
    {"a lot taller than a column splits",
     [](TestReport& t) { keepLotsTogether(twoColumnList(t, lots(t, {12}))); },
     [](const Document& doc) {
         // Twelve rows and their total need 125 mm, and a column offers 95 below its header.
         // Moving on would gain nothing, so the lot starts in place: a1 to a9 fill the first
         // column, a10 to a12 take 5 to 35 mm of the second, and the total follows at 35.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("a1"))->pos.y(), 5, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("a9"))->pos.x(), 0, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("a10"))->pos.x(), 50, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("a10"))->pos.y(), 5, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("Total"))->pos.y(), 35, kTol);
     }},
    {"a growing memo grows its row and the cell boxes beside it",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("T"), QStringLiteral("N")},
                          {{QStringLiteral("Desclassificada por contaminação gastrointestinal extensa"),
                            QStringLiteral("vizinho")},
                           {QStringLiteral("curto"), QStringLiteral("segundo")}});
         t.report.setDataPipeline(p);
         Band& d = t.report.detail();
         d.setHeight(5);
         // The memo is designed 4 mm high in a row of 5, and the 1 mm around it has to survive
         // when the row grows.
         d.add<DBMemo>(QStringLiteral("memo"), QRectF(0, 0.5, 30, 4), p, QStringLiteral("T"));
         d.add<Shape>(QStringLiteral("cell"), QRectF(30, 0, 20, 5))->setStretchWithParent(true);
         // Left without the stretch flag for contrast: it has to stay 5 mm high while its
         // neighbours follow the row.
         d.add<Shape>(QStringLiteral("fixed"), QRectF(50, 0, 20, 5));
         text(d, QRectF(52, 0.5, 18, 4), p, QStringLiteral("N"));
         // The flag is set on both levels: the region follows the band and the inner shape follows
         // the region. The inner shape repeats the region's x of 70, since items in a region are
         // placed in the coordinates of the band.
         Region* region = d.add<Region>(QStringLiteral("region"), QRectF(70, 0, 20, 5));
         region->setStretchWithParent(true);
         region->add<Shape>(QStringLiteral("inner"), QRectF(70, 0, 20, 5))->setStretchWithParent(true);
     },
     [](const Document& doc) {
         const double lh = lineHeight();
         const auto texts = doc.texts(0);
         int memoLines = 0;
         for (const TextRun* run : texts) {
             // Each wrapped line is a text run of its own. Those left of 1 mm come from the memo
             // column, and "curto" is the memo of the second row, so what remains are the lines of
             // the first.
             memoLines += run->pos.x() < 1 && run->text != QLatin1String("curto") ? 1 : 0;
         }
         // The number of lines varies with the font. Three or more make sure that the row really
         // had to grow.
         ASSERT_GE(memoLines, 3);
         // The row grows by what the memo gains over its 4 mm. Three lines of 4 mm, for instance,
         // would make it 5 + 12 - 4 = 13 mm high.
         const double row = 5 + memoLines * lh - 4;
         EXPECT_NEAR(firstRun(doc, QStringLiteral("curto"))->pos.y(), row + 0.5, 1e-4);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("segundo"))->pos.y(), row + 0.5, 1e-4);
         const auto b = boxes(doc, 0);
         // Three shapes in each of two rows, in drawing order: 0 to 2 belong to the first row and
         // 3 to 5 to the second. The region itself adds no box.
         ASSERT_EQ(b.size(), 6u);
         EXPECT_NEAR(b[0].rect.height(), row, 1e-4);  // stretched with the row
         EXPECT_NEAR(b[1].rect.height(), 5, kTol);    // not stretched
         EXPECT_NEAR(b[2].rect.height(), row, 1e-4);  // stretched inside a region that stretches
         EXPECT_NEAR(b[3].rect.top(), row, 1e-4);     // next row's cell starts below
     }},
    {"a hidden region prints nothing and moves nothing",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                          {{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("c1")},
                           {QStringLiteral("a2"), QStringLiteral("b2"), QStringLiteral("c2")}});
         t.report.setDataPipeline(p);
         Band& d = t.report.detail();
         d.setHeight(5);
         text(d, QRectF(0, 0, 10, 5), p, QStringLiteral("A"));
         Region* r = d.add<Region>(QStringLiteral("region"), QRectF(10, 0, 20, 5));
         r->add<Shape>(QStringLiteral("box"), QRectF(10, 0, 20, 5));
         text(*r, QRectF(10, 0, 20, 5), p, QStringLiteral("B"));
         text(d, QRectF(30, 0, 10, 5), p, QStringLiteral("C"));
         // Takes the box and the text inside the region out with it. The text at x 30 keeps its
         // design place instead of closing up to the left, and the rows stay 5 mm apart.
         r->setVisible(false);
     },
     [](const Document& doc) {
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"a1", "c1", "a2", "c2"}));
         EXPECT_TRUE(boxes(doc, 0).empty());
         EXPECT_NEAR(firstRun(doc, QStringLiteral("c1"))->pos.x(), 30, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("a2"))->pos.y(), 5, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("c2"))->pos.y(), 5, kTol);
     }},
    {"a footer holding only a hidden region leaves no gap",
     [](TestReport& t) {
         auto* p = lots(t, {2, 2});
         t.report.setDataPipeline(p);
         Group& g = t.report.addGroup(QStringLiteral("LOT"));
         g.footer().setHeight(5);
         Region* total = g.footer().add<Region>(QStringLiteral("total"), QRectF(0, 0, 50, 5));
         total->add<Label>(QStringLiteral("caption"), QRectF(0, 0, 50, 5), QStringLiteral("Total"));
         total->setVisible(false);
         t.report.detail().setHeight(5);
         text(t.report.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
     },
     [](const Document& doc) {
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"a1", "a2", "b1", "b2"}));
         // Two rows of 5 mm end at 10. Had the footer kept its design height, b1 would be at 15.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("b1"))->pos.y(), 10, kTol);
     }},
    {"stacked legends move down with the one above",
     [](TestReport& t) {
         Band& s = t.report.summary();
         s.setHeight(40);
         // The design tops 0, 12 and 24 leave 2 mm between legends of 10 mm, and those gaps must
         // remain after the legends have grown.
         SubReport* first = legend(t, s, 1, 0, 5);
         SubReport* second = legend(t, s, 2, 12, 2);
         // The second legend moves by what the first one gains: 10 mm become 25, so its top goes
         // from 12 to 27.
         second->setShiftRelativeTo(first);
         legend(t, s, 3, 24, 3)->setShiftRelativeTo(second);
     },
     [](const Document& doc) {
         EXPECT_NEAR(firstRun(doc, QStringLiteral("Legenda 2"))->pos.y(), 5 + 5 * 4 + 2, kTol);
         // Shifts add up along the chain. The second legend starts at 27, takes 5 + 8 = 13 mm and
         // ends at 40, so the third comes to 42 after the gap.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("Legenda 3"))->pos.y(), 27 + 5 + 2 * 4 + 2, kTol);
     }},
    {"a hidden legend gives its place to the one below",
     [](TestReport& t) {
         Band& s = t.report.summary();
         s.setHeight(40);
         SubReport* first = legend(t, s, 1, 0, 5);
         SubReport* second = legend(t, s, 2, 12, 2);
         second->setShiftRelativeTo(first);
         // The hidden legend stays in the chain, because the third one is still placed relative to
         // it.
         second->setVisible(false);
         legend(t, s, 3, 24, 3)->setShiftRelativeTo(second);
     },
     [](const Document& doc) {
         EXPECT_EQ(firstRun(doc, QStringLiteral("Legenda 2")), nullptr);
         // Only the 10 mm of the hidden legend are given up, not the gaps around it. From its
         // design top of 24, the third moves down 15 for the growth of the first and up 10 for the
         // hidden one, which gives 29.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("Legenda 3"))->pos.y(), 25 + 2 + 2, kTol);
     }},
    {"summary on a new page",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 3));
         t.report.setDataPipeline(p);
         t.report.detail().setHeight(5);
         text(t.report.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
         // Without the break the summary would follow the rows at 15 mm on the first page, where
         // there is plenty of room.
         t.report.summary().setNewPage(true);
         t.report.summary().setHeight(5);
         t.report.summary().add<Label>(QStringLiteral("s"), QRectF(0, 0, 50, 5), QStringLiteral("Resumo"));
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 2);
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"r1", "r2", "r3"}));
         EXPECT_EQ(pageTexts(doc, 1), QStringList({"Resumo"}));
         EXPECT_NEAR(firstRun(doc, QStringLiteral("Resumo"))->pos.y(), 0, kTol);
     }},
    {"page N of M right-aligned on every page",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 30));
         t.report.setDataPipeline(p);
         t.report.detail().setHeight(10);
         text(t.report.detail(), QRectF(0, 0, 50, 10), p, QStringLiteral("NAME"));
         t.report.pageFooter().setHeight(5);
         t.report.pageFooter()
             .add<SystemVariable>(QStringLiteral("page"), QRectF(50, 0, 50, 5),
                                  SystemVariable::Type::PageNoDesc)
             ->setAlignment(Qt::AlignRight);
     },
     [](const Document& doc) {
         // The 5 mm footer leaves 95 mm, room for nine rows of 10, so 30 rows split into 9, 9, 9
         // and 3.
         ASSERT_EQ(doc.pageCount(), 4);
         TextMeasure measure;
         for (int page = 0; page < 4; ++page) {
             // The first page already names the total, although the number of pages is known only
             // once the last one has been laid out.
             const QString expected = QStringLiteral("Página %1 de 4").arg(page + 1);
             const auto found = runs(doc, page, expected);
             ASSERT_EQ(found.size(), 1u) << page;
             // The box spans 50 to 100 mm. Its text starts at a point that depends on the font, so
             // the check adds the measured width and compares the right edge.
             EXPECT_NEAR(found[0]->pos.x() + measure.width(FontStyle(), expected), 100, 1e-4);
             EXPECT_NEAR(found[0]->pos.y(), 95, kTol);
         }
         EXPECT_EQ(firstRun(doc, QStringLiteral("r10"))->pos.y(), 0);  // nine rows fit above the footer
     }},
    {"the page header grows with its content",
     [](TestReport& t) {
         Band& h = t.report.pageHeader();
         h.setHeight(10);
         auto* wrapped = h.add<Label>(QStringLiteral("filters"), QRectF(0, 0, 30, 4),
                                      QStringLiteral("UE, CHN, CHL, RUS, HAL, MI, GRAX, Mercado Interno"));
         wrapped->setWordWrap(true);
         wrapped->setStretch(true);
         h.add<Shape>(QStringLiteral("frame"), QRectF(0, 0, 100, 10))->setStretchWithParent(true);
         // Designed below the label, so it has to move down by as much as the header grows or the
         // wrapped lines would run over it.
         h.add<Label>(QStringLiteral("end"), QRectF(0, 6, 20, 4), QStringLiteral("Fim"))
             ->setShiftWithParent(true);
         // The report has no data pipeline, and its detail band prints all the same, which puts a
         // text at the start of the body.
         t.report.detail().setHeight(5);
         t.report.detail().add<Label>(QStringLiteral("body"), QRectF(0, 0, 50, 5), QStringLiteral("corpo"));
     },
     [](const Document& doc) {
         const double lh = lineHeight();
         int lines = 0;
         for (const TextRun* run : doc.texts(0)) {
             // Whatever is neither "Fim" nor "corpo" must be a line of the wrapped label.
             lines += run->text != QLatin1String("Fim") && run->text != QLatin1String("corpo") ? 1 : 0;
         }
         ASSERT_GE(lines, 3);
         // The label had 4 mm by design and now takes lines * lh. That one difference has to show
         // up in three places: the top of the body, the shifted text and the stretched frame.
         const double growth = lines * lh - 4;
         EXPECT_NEAR(firstRun(doc, QStringLiteral("corpo"))->pos.y(), 10 + growth, 1e-4);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("Fim"))->pos.y(), 6 + growth, 1e-4);
         EXPECT_NEAR(boxes(doc, 0).at(0).rect.height(), 10 + growth, 1e-4);
     }},
    {"a grid fills across then down and grows its band",
     [](TestReport& t) {
         t.report.detail().setHeight(5);
         SubReport* sub = t.report.detail().add<SubReport>(QStringLiteral("grid"), QRectF(10, 0, 30, 5));
         auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("g"), 7));
         ChildReport& child = sub->report();
         child.setDataPipeline(p);
         // Filling across puts g1 to g3 side by side before g4 starts the next line. Seven cells
         // in three columns make three lines, with g7 alone in the last.
         child.setColumns(3, 10, ColumnTraversal::LeftToRight);
         child.detail().setHeight(4);
         text(child.detail(), QRectF(0, 0, 10, 4), p, QStringLiteral("NAME"));
         t.report.summary().setHeight(5);
         t.report.summary().add<Label>(QStringLiteral("after"), QRectF(0, 0, 50, 5),
                                       QStringLiteral("depois"));
     },
     [](const Document& doc) {
         // The subreport starts at x 10, so its 10 mm columns lie at 10, 20 and 30 on the page.
         const std::vector<std::tuple<const char*, double, double>> cells = {
             {"g1", 10, 0}, {"g2", 20, 0}, {"g3", 30, 0}, {"g4", 10, 4}, {"g6", 30, 4}, {"g7", 10, 8}};
         for (const auto& [name, x, y] : cells) {
             const TextRun* run = firstRun(doc, QString::fromLatin1(name));
             ASSERT_NE(run, nullptr) << name;
             EXPECT_NEAR(run->pos.x(), x, kTol) << name;
             EXPECT_NEAR(run->pos.y(), y, kTol) << name;
         }
         // Three lines of 4 mm stretch the detail band from its design height of 5 to 12, and the
         // summary follows right below.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("depois"))->pos.y(), 12, kTol);
     }},
    {"a flowing subreport kept together starts on a fresh page where it fits",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 8));
         t.report.setDataPipeline(p);
         t.report.detail().setHeight(10);
         text(t.report.detail(), QRectF(0, 0, 50, 10), p, QStringLiteral("NAME"));
         SubReport* sub = t.report.summary().add<SubReport>(QStringLiteral("sub"), QRectF(0, 0, 100, 0));
         sub->setMode(SubReport::Mode::Flow);
         sub->setKeepTogether(true);
         // The eight rows above leave 20 mm of the page, and these three need 30. The first two
         // would fit, so their absence from the first page shows that the list was moved whole.
         auto* rows = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("s"), 3));
         sub->report().setDataPipeline(rows);
         sub->report().detail().setHeight(10);
         text(sub->report().detail(), QRectF(0, 0, 50, 10), rows, QStringLiteral("NAME"));
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 2);
         EXPECT_EQ(pageTexts(doc, 1), QStringList({"s1", "s2", "s3"}));
         EXPECT_NEAR(firstRun(doc, QStringLiteral("s1"))->pos.y(), 0, kTol);
     }},
    {"counts start again with each group, sums run over the report",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("G"), QStringLiteral("V")}, {{1, 10}, {1, 20}, {2, 5}});
         t.report.setDataPipeline(p);
         // The count has to be printed in the footer before it is reset for the next group, giving
         // 2 and then 1. Without the reset the second footer would show 3.
         Group& g = t.report.addGroup(QStringLiteral("G"));
         g.footer().setHeight(5);
         g.footer()
             .add<DBCalc>(QStringLiteral("count"), QRectF(0, 0, 20, 5), DBCalc::Type::Count, p,
                          QStringLiteral("V"))
             ->setResetGroup(&g);
         t.report.summary().setHeight(5);
         // No reset group is set here, so the sum covers the rows of both groups: 10 + 20 + 5 =
         // 35.
         auto* sum = t.report.summary().add<DBCalc>(QStringLiteral("sum"), QRectF(0, 0, 20, 5),
                                                    DBCalc::Type::Sum, p, QStringLiteral("V"));
         sum->setDisplayFormat(QStringLiteral("0\" kg\""));
     },
     [](const Document& doc) {
         // The detail band holds no items, which leaves just the two group footers and the summary
         // to print.
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"2", "1", "35 kg"}));
     }},
    {"a legend kept together taller than the page splits between its rows, above the footer",
     [](TestReport& t) {
         addPageFooter(t, 10);
         auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 3));
         t.report.setDataPipeline(p);
         t.report.detail().setHeight(7);
         text(t.report.detail(), QRectF(0, 0, 50, 7), p, QStringLiteral("NAME"));
         t.report.summary().setHeight(10);
         // Thirty rows and the title take 5 + 30 * 4 = 125 mm, more than the 90 mm body of even a
         // fresh page, so the legend cannot be kept together.
         legend(t, t.report.summary(), 1, 0, 30);
     },
     [](const Document& doc) {
         EXPECT_EQ(crossing(doc, 90), QStringList());
         const QStringList texts = allTexts(doc);
         for (int row = 1; row <= 30; ++row) {
             // Exactly one occurrence means that no row was lost at a page break and none was
             // printed again on the next page.
             EXPECT_EQ(texts.count(QStringLiteral("x1.%1").arg(row)), 1) << row;
         }
     }},
    {"a region taller than the page splits between its memo lines, above the footer",
     [](TestReport& t) {
         addPageFooter(t, 10);
         const QString memo = QStringLiteral("palavra ").repeated(400).trimmed();
         auto* p = t.data({QStringLiteral("T")}, {{memo}});
         t.report.setDataPipeline(p);
         Band& d = t.report.detail();
         d.setHeight(10);
         d.add<Label>(QStringLiteral("before"), QRectF(0, 0, 50, 5), QStringLiteral("antes"));
         Region* region = d.add<Region>(QStringLiteral("region"), QRectF(0, 5, 60, 5));
         // With a pen the region draws a frame of its own, and that frame too may not run across
         // the line at 90 mm.
         region->setPen(Qt::black);
         region->add<DBMemo>(QStringLiteral("memo"), QRectF(0, 5, 60, 4), p, QStringLiteral("T"));
     },
     [](const Document& doc) {
         // Three pages or more mean that the region both starts and ends within the document and
         // also runs through at least one page in between.
         ASSERT_GE(doc.pageCount(), 3);
         EXPECT_EQ(crossing(doc, 90), QStringList());
         // The blank at which a line wraps may be missing from the runs, so the lines are joined
         // with blanks and the words counted. All 400 must be there, with none repeated at a
         // break.
         EXPECT_EQ(allTexts(doc).join(QLatin1Char(' ')).count(QStringLiteral("palavra")), 400);
     }},
    {"a summary on a new page hidden by its own handler leaves no blank page",
     [](TestReport& t) {
         Band& s = threeRowsThenSummaryOnANewPage(t);
         s.setHeight(5);
         s.add<Label>(QStringLiteral("s"), QRectF(0, 0, 50, 5), QStringLiteral("Resumo"));
         // The band is still visible when the layout reaches it and hides itself only in its
         // handler. The new page it asked for must therefore not be left behind with nothing but a
         // footer on it.
         s.setBeforePrint([](Band& band) { band.setVisible(false); });
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 1);
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"r1", "r2", "r3", "Rodapé"}));
     }},
    {"a summary on a new page whose flowing subreport has no rows leaves no blank page",
     [](TestReport& t) {
         Band& s = threeRowsThenSummaryOnANewPage(t);
         s.setHeight(10);
         SubReport* sub = s.add<SubReport>(QStringLiteral("sub"), QRectF(0, 0, 100, 10));
         sub->setMode(SubReport::Mode::Flow);
         // A pipeline with its field but no rows. The band stays visible with its 10 mm design
         // height, yet its single item prints nothing, so the page it asked for must not appear.
         auto* none = t.data({QStringLiteral("NAME")}, {});
         sub->report().setDataPipeline(none);
         sub->report().detail().setHeight(5);
         text(sub->report().detail(), QRectF(0, 0, 50, 5), none, QStringLiteral("NAME"));
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 1);
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"r1", "r2", "r3", "Rodapé"}));
     }},
    {"text wider than its box draws only inside the box",
     [](TestReport& t) {
         Band& d = t.report.detail();
         d.setHeight(20);
         // Ten digits are far wider than 5 mm. Aligned right, they would spill to the left of the
         // box; the other label, aligned left, would spill to the right.
         d.add<Label>(QStringLiteral("right"), QRectF(20, 0, 5, 5), QStringLiteral("8888888888"))
             ->setAlignment(Qt::AlignRight | Qt::AlignTop);
         d.add<Label>(QStringLiteral("left"), QRectF(40, 10, 5, 5), QStringLiteral("8888888888"));
     },
     [](const Document& doc) {
         EXPECT_GT(ink(doc, 0, QRectF(20, 0, 5, 5)), 0);
         // The strips outside stop 0.2 mm, or two pixels, short of the box, which leaves room for
         // a smoothed edge. The checks for ink inside the boxes rule out that the text was simply
         // not drawn.
         EXPECT_EQ(ink(doc, 0, QRectF(0, 0, 19.8, 5)), 0);
         EXPECT_GT(ink(doc, 0, QRectF(40, 10, 5, 5)), 0);
         EXPECT_EQ(ink(doc, 0, QRectF(45.2, 10, 50, 5)), 0);
     }},
    {"the page footer reads the row of its own page",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("G"), QStringLiteral("NAME")}, {{1, QStringLiteral("a")},
                                                                          {1, QStringLiteral("b")},
                                                                          {2, QStringLiteral("c")},
                                                                          {3, QStringLiteral("d")}});
         t.report.setDataPipeline(p);
         // The group has no header or footer here and serves just to break the pages.
         t.report.addGroup(QStringLiteral("G")).setNewPage(true);
         t.report.detail().setHeight(5);
         text(t.report.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
         t.report.pageFooter().setHeight(5);
         text(t.report.pageFooter(), QRectF(0, 0, 50, 5), p, QStringLiteral("G"))
             ->setDisplayFormat(QStringLiteral("\"Rodape \"0"));
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 3);
         // The page ends because the next row, "c", belongs to group 2. The footer still has to
         // show the group of the last row printed on its page, which is 1.
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"a", "b", "Rodape 1"}));
         EXPECT_EQ(pageTexts(doc, 1), QStringList({"c", "Rodape 2"}));
         EXPECT_EQ(pageTexts(doc, 2), QStringList({"d", "Rodape 3"}));
     }},
    {"the page footer keeps its design height above the bottom margin",
     [](TestReport& t) {
         // The last margin is the bottom one. The body and footer together end at 95 mm, and the
         // 10 mm footer begins at 85.
         t.report.setMargins(QMarginsF(0, 0, 0, 5));
         t.report.detail().setHeight(5);
         t.report.detail().add<Label>(QStringLiteral("body"), QRectF(0, 0, 50, 5), QStringLiteral("corpo"));
         Band& f = t.report.pageFooter();
         f.setHeight(10);
         // Wraps to more lines than its 4 mm can hold. In a page header the same flags make the
         // band grow; a footer has a fixed place at the foot of the page and must not.
         auto* memo = f.add<Label>(QStringLiteral("memo"), QRectF(0, 0, 30, 4),
                                   QStringLiteral("Inspetor da Rastreabilidade ").repeated(4));
         memo->setWordWrap(true);
         memo->setStretch(true);
         f.add<Shape>(QStringLiteral("frame"), QRectF(0, 0, 100, 10))->setStretchWithParent(true);
         f.add<Label>(QStringLiteral("end"), QRectF(60, 6, 30, 4), QStringLiteral("fim"))
             ->setShiftWithParent(true);
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 1);
         for (const DrawItem& item : doc.page(0).items) {
             EXPECT_LE(itemBottom(item), 95 + 1e-4);
         }
         // The frame is allowed to stretch with its band, so its unchanged 10 mm show that the
         // band did not grow.
         EXPECT_NEAR(boxes(doc, 0).at(0).rect.height(), 10, kTol);
         // 85 + 6 = 91: the text is allowed to shift, but there is no growth to shift it.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("fim"))->pos.y(), 91, kTol);
     }},
    {"cells of a grid row share the row's height",
     [](TestReport& t) {
         t.report.detail().setHeight(4);
         SubReport* sub = t.report.detail().add<SubReport>(QStringLiteral("grid"), QRectF(0, 0, 30, 4));
         auto* p = t.data(
             {QStringLiteral("NAME")},
             {{QStringLiteral("a")}, {QStringLiteral("texto longo que quebra")}, {QStringLiteral("b")}});
         ChildReport& child = sub->report();
         child.setDataPipeline(p);
         child.setColumns(3, 10, ColumnTraversal::LeftToRight);
         child.detail().setHeight(4);
         // The frame stretches with its own cell. As the cells lie side by side, a short one also
         // has to grow to the tallest of its line.
         child.detail().add<Shape>(QStringLiteral("cell"), QRectF(0, 0, 10, 4))->setStretchWithParent(true);
         child.detail().add<DBMemo>(QStringLiteral("name"), QRectF(0, 0, 10, 4), p, QStringLiteral("NAME"));
     },
     [](const Document& doc) {
         const auto b = boxes(doc, 0);
         ASSERT_EQ(b.size(), 3u);
         // Makes sure that the long text did wrap past the design height; otherwise the two
         // comparisons below would hold for cells that never grew.
         EXPECT_GT(b[1].rect.height(), 4 + kTol);
         EXPECT_NEAR(b[0].rect.height(), b[1].rect.height(), kTol);
         EXPECT_NEAR(b[2].rect.height(), b[1].rect.height(), kTol);
     }},
    {"a hidden region at the bottom of a band takes no space",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 3));
         t.report.setDataPipeline(p);
         Band& d = t.report.detail();
         d.setHeight(10);
         text(d, QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
         Region* signature = d.add<Region>(QStringLiteral("signature"), QRectF(0, 5, 50, 5));
         signature->add<Label>(QStringLiteral("sign"), QRectF(0, 5, 50, 5), QStringLiteral("Assinatura"));
         signature->setVisible(false);
     },
     [](const Document& doc) {
         EXPECT_EQ(pageTexts(doc, 0), QStringList({"r1", "r2", "r3"}));
         // The visible part of the band ends at 5 mm, so the rows follow at 0, 5 and 10. With the
         // hidden half counted they would lie at 0, 10 and 20.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("r2"))->pos.y(), 5, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("r3"))->pos.y(), 10, kTol);
     }},
    {"a kept-together legend above a hidden region stays on the page where it fits",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 7));
         t.report.setDataPipeline(p);
         t.report.detail().setHeight(10);
         text(t.report.detail(), QRectF(0, 0, 50, 10), p, QStringLiteral("NAME"));
         // The legend grows from 10 to 25 mm; the band's design leaves a gap and a
         // hidden signature below it, 30 mm left on the page.
         Band& s = t.report.summary();
         s.setHeight(40);
         legend(t, s, 1, 0, 5);
         Region* signature = s.add<Region>(QStringLiteral("signature"), QRectF(0, 25, 50, 15));
         // Moving with the 15 mm that the legend gains, this region would end at 55 mm, well past
         // the 30 mm left. Being hidden, it must not count when the layout decides whether the
         // band fits.
         signature->setShiftWithParent(true);
         signature->add<Label>(QStringLiteral("sign"), QRectF(0, 30, 50, 5), QStringLiteral("Assinatura"));
         signature->setVisible(false);
     },
     [](const Document& doc) {
         ASSERT_EQ(doc.pageCount(), 1);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("Legenda 1"))->pos.y(), 70, kTol);
         // The title takes 70 to 75 mm and four rows of 4 mm come before this one, 75 + 16 = 91.
         // It ends at 95, still on the page.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("x1.5"))->pos.y(), 91, kTol);
     }},
    {"a group footer never starts a column alone: the lot's last row goes with it",
     [](TestReport& t) {
         ChildReport& child = twoColumnList(t, lots(t, {8, 1, 1}));
         // Unlike in keepLotsTogether, the lot is not set to keep together, so it is the rule
         // about footers alone that moves b1.
         Group& lot = child.addGroup(QStringLiteral("LOT"));
         lot.footer().setHeight(5);
         lot.footer().add<Label>(QStringLiteral("total"), QRectF(0, 0, 50, 5), QStringLiteral("Total"));
     },
     [](const Document& doc) {
         // a1..a8 and their total fill 85 mm of the 95 below the header: b1 would fit, its total not.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("b1"))->pos.x(), 50, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("b1"))->pos.y(), 5, kTol);
         const auto totals = runs(doc, 0, QStringLiteral("Total"));
         ASSERT_EQ(totals.size(), 3u);
         EXPECT_NEAR(totals[1]->pos.x(), 50, kTol);
         // In the second column b1 takes 5 to 15 mm, its total 15 to 20, and c1 follows at 20.
         EXPECT_NEAR(totals[1]->pos.y(), 15, kTol);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("c1"))->pos.y(), 20, kTol);
     }},
    {"a group's continuation band tops each later page of the group, below the page header",
     [](TestReport& t) {
         std::vector<QList<QVariant>> rows;
         for (int i = 1; i <= 30; ++i) {
             // Rows 1 to 25 form group 1, too many for one page, and rows 26 to 30 form group 2,
             // which fits.
             rows.push_back({i <= 25 ? 1 : 2, QStringLiteral("r%1").arg(i)});
         }
         auto* p = t.data({QStringLiteral("G"), QStringLiteral("NAME")}, std::move(rows));
         t.report.setDataPipeline(p);
         t.report.pageHeader().setHeight(5);
         t.report.pageHeader().add<Label>(QStringLiteral("head"), QRectF(0, 0, 50, 5), QStringLiteral("Topo"));
         Group& g = t.report.addGroup(QStringLiteral("G"));
         g.setNewPage(true);
         g.header().setHeight(5);
         text(g.header(), QRectF(0, 0, 50, 5), p, QStringLiteral("G"))
             ->setDisplayFormat(QStringLiteral("\"Grupo \"0"));
         // Takes the place of the group header on the pages that the group runs on to. It has its
         // own height and items, so it can word the title differently.
         g.continuation().setHeight(5);
         text(g.continuation(), QRectF(0, 0, 50, 5), p, QStringLiteral("G"))
             ->setDisplayFormat(QStringLiteral("\"Grupo \"0\" (continuação)\""));
         t.report.detail().setHeight(5);
         text(t.report.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
     },
     [](const Document& doc) {
         // Page 0: header, group header and 18 rows; page 1: the other 7 under the bar.
         ASSERT_EQ(doc.pageCount(), 3);
         EXPECT_EQ(pageTexts(doc, 0).mid(0, 3), QStringList({"Topo", "Grupo 1", "r1"}));
         EXPECT_EQ(pageTexts(doc, 1).mid(0, 3), QStringList({"Topo", "Grupo 1 (continuação)", "r19"}));
         EXPECT_NEAR(runs(doc, 1, QStringLiteral("Grupo 1 (continuação)")).at(0)->pos.y(), 5, kTol);
         EXPECT_NEAR(runs(doc, 1, QStringLiteral("r19")).at(0)->pos.y(), 10, kTol);
         // A new group starts here, so the page gets the normal group header and no continuation
         // band, although the page before belonged to the same report.
         EXPECT_EQ(pageTexts(doc, 2), QStringList({"Topo", "Grupo 2", "r26", "r27", "r28", "r29", "r30"}));
     }},
    {"a kept-together subreport's column header tops every page it runs onto",
     [](TestReport& t) { keptTogetherSummary(t, 30); },
     [](const Document& doc) {
         // The heading and 30 rows come to 155 mm. Rows s1 to s19 fill the first page to its end,
         // and s20 to s30 go below the repeated heading on the second.
         ASSERT_EQ(doc.pageCount(), 2);
         for (int page = 0; page < 2; ++page) {
             ASSERT_EQ(runs(doc, page, QStringLiteral("Títulos")).size(), 1u) << page;
             EXPECT_NEAR(runs(doc, page, QStringLiteral("Títulos"))[0]->pos.y(), 0, kTol) << page;
         }
         EXPECT_NEAR(firstRun(doc, QStringLiteral("s20"))->pos.y(), 5, kTol);
     }},
    {"lists print as typed, wrap at blanks and end in an ellipsis past their line limit",
     [](TestReport& t) {
         Band& h = t.report.pageHeader();
         h.setHeight(20);
         // A limit of 0 still prints the caption whole, as the first list shows. The second gets
         // two lines and, past them, the ellipsis text.
         auto list = [&](const QString& name, double top, const QString& caption, int maxLines) {
             Label* l = h.add<Label>(name, QRectF(0, top, 40, 4), caption);
             l->setWordWrap(true);
             l->setStretch(true);
             l->setMaxLines(maxLines);
             l->setElision(QStringLiteral("… (40 itens)"));
         };
         // The leading blank and the double blank are there on purpose: they have to come out
         // unchanged.
         list(QStringLiteral("typed"), 0, QStringLiteral(" UE,  CHI"), 0);
         QStringList many;
         for (int i = 1; i <= 40; ++i) {
             many << QString::number(100 + i);
         }
         list(QStringLiteral("long"), 10, many.join(QStringLiteral(", ")), 2);
     },
     [](const Document& doc) {
         const QStringList texts = pageTexts(doc, 0);
         // One line for the short list and two for the long one, although its forty codes would
         // need more.
         ASSERT_EQ(texts.size(), 3);
         EXPECT_EQ(texts[0], QStringLiteral(" UE,  CHI"));
         EXPECT_TRUE(texts[1].startsWith(QStringLiteral("101, 102,"))) << texts[1].toStdString();
         // The blank at which the first line broke must not open the second.
         EXPECT_FALSE(texts[2].startsWith(QLatin1Char(' ')));
         // The cut falls behind a comma, so no code is left half printed before the ellipsis.
         EXPECT_TRUE(texts[2].endsWith(QStringLiteral(", … (40 itens)"))) << texts[2].toStdString();
         TextMeasure measure;
         // The ellipsis counts towards the width: codes have to give way until the line with its
         // ending fits into 40 mm.
         EXPECT_LE(measure.width(FontStyle(), texts[2]), 40 + 1e-4);
     }},
};

// A flowing list in two columns of 50 mm whose 5 mm rows hold a 14 mm cell that
// wraps to fit (CODES, framed) beside a plain one (NAME, framed): `rows` rows,
// `long` of them (by index) with a list of codes three times the cell's width.
ChildReport& listOfCodes(TestReport& t, int rows, std::vector<int> longRows) {
    std::vector<QList<QVariant>> data;
    for (int i = 0; i < rows; ++i) {
        // The indexes count from 0 but the names from 1, so {0, 22} makes r1 and r23 the long
        // rows.
        const bool isLong = std::find(longRows.begin(), longRows.end(), i) != longRows.end();
        data.push_back({QStringLiteral("r%1").arg(i + 1),
                        isLong ? QStringLiteral("9501,9502,9503,9504,9505,9506,9507,95010") : QStringLiteral("1")});
    }
    auto* p = t.data({QStringLiteral("NAME"), QStringLiteral("CODES")}, std::move(data));
    SubReport* sub = t.report.detail().add<SubReport>(QStringLiteral("list"), QRectF(0, 0, 100, 0));
    sub->setMode(SubReport::Mode::Flow);
    ChildReport& child = sub->report();
    child.setDataPipeline(p);
    child.setColumns(2, 50);
    Band& row = child.detail();
    row.setHeight(5);
    row.add<Shape>(QStringLiteral("nameCell"), QRectF(0, 0, 20, 5))->setStretchWithParent(true);
    text(row, QRectF(1, 0.5, 18, 4), p, QStringLiteral("NAME"));
    row.add<Shape>(QStringLiteral("codesCell"), QRectF(20, 0, 15, 5))->setStretchWithParent(true);
    // The text sits 0.5 mm inside its 15 mm frame on either side, from 20.5 to 34.5, so lines may
    // be up to 14 mm wide.
    text(row, QRectF(20.5, 0.5, 14, 4), p, QStringLiteral("CODES"))->setWrapToFit(true);
    return child;
}

// The lines a text was drawn in on a page, in order, from the one that starts with `first`.
std::vector<const TextRun*> linesFrom(const Document& doc, int page, const QString& first, double x) {
    std::vector<const TextRun*> out;
    for (const TextRun* run : doc.texts(page)) {
        // Compares the left edge of the text's box and not where its glyphs start, so the lines of
        // one cell match whatever their alignment.
        const bool inCell = std::abs(run->boxLeft - x) < 1e-3;
        // Until the first line is found, just that exact text is accepted. From then on any run in
        // the same cell counts, except "1", which is the text of a short row's cell.
        if (inCell && (out.empty() ? run->text == first : run->text != QLatin1String("1"))) {
            out.push_back(run);
        } else if (!out.empty()) {
            // The lines of a cell follow each other in the document, so the first run that does
            // not match ends the text. This keeps out long cells further down. If `first` does not
            // occur, the result is empty.
            break;
        }
    }
    return out;
}

// Rows of a kept-together summary with its headings, then a summary band of
// `legendRows` legend lines that runs past the page.
void summaryWithLegends(TestReport& t, int rows, int legendRows) {
    // This is the summary of the subreport and not of the main report. It follows the rows inside
    // the same subreport, so the column header could be repeated above it; the cases below settle
    // when it is.
    Band& end = keptTogetherSummary(t, rows).summary();
    end.setHeight(10);
    end.add<Label>(QStringLiteral("total"), QRectF(0, 0, 50, 5), QStringLiteral("Total"));
    legend(t, end, 1, 6, legendRows);
}

const std::vector<LayoutCase> kCellCases = {
    {"a cell text three times its width wraps at its commas and grows its row, in both columns",
     [](TestReport& t) { listOfCodes(t, 30, {0, 22}); },
     [](const Document& doc) {
         const double lh = lineHeight();
         TextMeasure measure;
         // Index 0 opens the first column. Index 22 falls in the second, since a 100 mm column
         // holds at most twenty rows of 5 mm.
         for (const double column : {0.0, 50.0}) {
             SCOPED_TRACE(column);
             const auto lines = linesFrom(doc, 0, QStringLiteral("9501,"), column + 20.5);
             ASSERT_GE(lines.size(), 3u);
             QString joined;
             for (const TextRun* line : lines) {
                 // Joining the lines without a separator must give back the whole text, so no code
                 // or comma is lost where it breaks.
                 joined += line->text;
                 EXPECT_LE(measure.width(FontStyle(), line->text), 14 + 1e-4) << line->text.toStdString();
                 // A wrapped line fits its box and therefore needs no clipping.
                 EXPECT_FALSE(line->clip);
                 EXPECT_GE(line->pos.x(), column + 20.5 - 1e-4);
             }
             EXPECT_EQ(joined, QStringLiteral("9501,9502,9503,9504,9505,9506,9507,95010"));
             for (size_t i = 0; i + 1 < lines.size(); ++i) {
                 // The last line is left out because the text ends without a comma.
                 EXPECT_TRUE(lines[i]->text.endsWith(QLatin1Char(','))) << lines[i]->text.toStdString();
             }
             // The row grows to the cell's lines; both frames of the row follow; the next row moves down.
             const double top = lines.front()->pos.y() - 0.5;
             // Three lines of 4 mm, for instance, would make the row 13 mm high.
             const double grown = 1 + double(lines.size()) * lh;  // the design's 1 mm beside the text kept
             std::vector<double> frameLefts;
             for (const BoxItem& box : boxes(doc, 0)) {
                 // Finds the frames of the grown row by their top edge, within the column being
                 // checked, because rows of the other column may start at the same height.
                 if (std::abs(box.rect.top() - top) < 1e-4 && box.rect.left() >= column - 1e-4 &&
                     box.rect.left() < column + 50) {
                     frameLefts.push_back(box.rect.left() - column);
                     EXPECT_NEAR(box.rect.height(), grown, 1e-4);
                 }
             }
             // Sorted so that the checks do not depend on the order in which the frames were
             // drawn.
             std::sort(frameLefts.begin(), frameLefts.end());
             ASSERT_EQ(frameLefts.size(), 2u) << "the name's and the codes' frames of the row";
             EXPECT_NEAR(frameLefts[0], 0, 1e-4);
             EXPECT_NEAR(frameLefts[1], 20, 1e-4);
             // The rows right after the long ones: r2 follows r1, and r24 follows r23.
             const QString name = column == 0 ? QStringLiteral("r2") : QStringLiteral("r24");
             EXPECT_NEAR(firstRun(doc, name)->pos.y(), top + grown + 0.5, 1e-4);
         }
     }},
    {"a wrapped cell keeps its lines together: a row that does not fit moves to the next column whole",
     [](TestReport& t) { listOfCodes(t, 20, {18}); },
     [](const Document& doc) {
         // Eighteen 5 mm rows fill 90 mm; the long row needs more than the 10 mm left.
         const TextRun* first = firstRun(doc, QStringLiteral("9501,"));
         ASSERT_NE(first, nullptr);
         EXPECT_NEAR(first->pos.x(), 50 + 20.5, 1e-4);
         // This list has no column header, so the column starts at 0 and the text 0.5 mm below.
         EXPECT_NEAR(first->pos.y(), 0.5, 1e-4);
         QString joined;
         for (const TextRun* line : linesFrom(doc, 0, QStringLiteral("9501,"), 70.5)) {
             joined += line->text;
         }
         EXPECT_EQ(joined, QStringLiteral("9501,9502,9503,9504,9505,9506,9507,95010"));
         // The row before the long one stays in the first column, at its 1 mm inset: the break
         // takes just the row that does not fit.
         EXPECT_NEAR(firstRun(doc, QStringLiteral("r18"))->pos.x(), 1, kTol);
     }},
    {"the summary's headings top only the pages that carry its rows",
     [](TestReport& t) { summaryWithLegends(t, 12, 15); },
     [](const Document& doc) {
         // The heading and twelve rows end at 65 mm. The legend starts 6 mm further down and needs
         // 5 + 60 mm, so the summary cannot end on this page.
         ASSERT_EQ(doc.pageCount(), 2);
         EXPECT_EQ(runs(doc, 0, QStringLiteral("Títulos")).size(), 1u);
         // The second page has legend lines but no rows, so the heading must stay away. It would
         // also push the first text down to 5 mm, beyond the 1 mm allowed below.
         EXPECT_TRUE(runs(doc, 1, QStringLiteral("Títulos")).empty());
         // The legend lines carried over start at the top of the page.
         EXPECT_NEAR(doc.texts(1).front()->pos.y(), 0, 1.0);
     }},
    {"summary rows carried onto a page bring their headings",
     [](TestReport& t) { summaryWithLegends(t, 25, 3); },
     [](const Document& doc) {
         // Nineteen rows fill the first page. The other six end at 35 mm on the second, and the
         // total with its short legend fits below them.
         ASSERT_EQ(doc.pageCount(), 2);
         EXPECT_EQ(runs(doc, 0, QStringLiteral("Títulos")).size(), 1u);
         ASSERT_EQ(runs(doc, 1, QStringLiteral("Títulos")).size(), 1u);
         EXPECT_NEAR(firstRun(doc, QStringLiteral("s20"))->pos.y(), 5, kTol);
     }},
    {"a section without rows that prints anyway: its title with its outline entry, and its summary",
     [](TestReport& t) {
         auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 3));
         t.report.setDataPipeline(p);
         t.report.detail().setHeight(5);
         text(t.report.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
         Band& summary = t.report.summary();
         summary.setOutlineCaption(QStringLiteral("Resumo"));
         summary.setHeight(10);
         summary.add<Label>(QStringLiteral("resumo"), QRectF(0, 0, 50, 5), QStringLiteral("Resumo"));
         auto* empty = t.data({QStringLiteral("NAME")}, {});
         // Two subreports on the same empty pipeline and at the same place, differing in their
         // texts and in setPrintWithoutRows, so any difference in what prints comes from that
         // setting.
         for (const bool prints : {true, false}) {
             SubReport* sub = summary.add<SubReport>(prints ? QStringLiteral("section") : QStringLiteral("silent"),
                                                     QRectF(0, 5, 100, 5));
             sub->setMode(SubReport::Mode::Flow);
             ChildReport& child = sub->report();
             child.setDataPipeline(empty);
             child.setPrintWithoutRows(prints);
             const QString caption = prints ? QStringLiteral("Seção") : QStringLiteral("Silenciosa");
             child.title().setHeight(5);
             child.title().setOutlineCaption(caption);
             child.title().add<Label>(QStringLiteral("title"), QRectF(0, 0, 50, 5), caption);
             child.summary().setHeight(5);
             child.summary().add<Label>(QStringLiteral("end"), QRectF(0, 0, 50, 5), caption + QStringLiteral(" fim"));
         }
     },
     [](const Document& doc) {
         EXPECT_EQ(allTexts(doc), QStringList({"r1", "r2", "r3", "Resumo", "Seção", "Seção fim"}));
         // One entry from the main summary and one from the section that prints. The silent
         // section leaves nothing in the outline, just as it leaves no text.
         ASSERT_EQ(doc.outline().size(), 2u);
         EXPECT_EQ(doc.outline()[0].caption, QStringLiteral("Resumo"));
         EXPECT_EQ(doc.outline()[1].caption, QStringLiteral("Seção"));
         // The rows end at 15 mm, and the subreport sits 5 mm down in the summary band, below the
         // label.
         EXPECT_NEAR(doc.outline()[1].y, 20, kTol);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cells, LayoutCasesTest, ::testing::ValuesIn(kCellCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return "cell" + std::to_string(info.index);
                         });

// Tests are named by position, so a case added in the middle of the table renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutCasesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::to_string(info.index);
                         });

TEST(LayoutErrors, APageHeaderLeavingNoRoomForTheBodyIsAnError) {
    TestReport t;
    // Higher than the 100 mm page, so no row could be placed on any page. The layout has to report
    // this instead of opening one page after another.
    t.report.pageHeader().setHeight(120);
    t.report.pageHeader().add<Label>(QStringLiteral("head"), QRectF(0, 0, 50, 120),
                                     QStringLiteral("Cabeçalho"));
    auto* p = t.data({QStringLiteral("NAME")}, numbered(QStringLiteral("r"), 5));
    t.report.setDataPipeline(p);
    t.report.detail().setHeight(5);
    text(t.report.detail(), QRectF(0, 0, 50, 5), p, QStringLiteral("NAME"));
    EXPECT_THROW(t.layout(), std::runtime_error);
}

// A filter list of a hundred thousand codes: Qt's own sum of its advances would overflow and make it
// "fit" any cell, drawn whole on every page. Measured in pieces it is as wide as its halves, and a
// cell that shows three lines wraps it only that far.
TEST(TextMeasureTest, AVeryLongListIsAsWideAsItsPartsAndWrapsOnlyAsFarAsShown) {
    QStringList codes;
    for (int i = 1; i <= 100000; ++i) {
        codes << QString::number(i);
    }
    const QString list = codes.join(QStringLiteral(", "));
    TextMeasure measure;
    // The first half ends with its comma, and the blank after it is measured separately below. The
    // three pieces together are exactly the whole list, nearly 689,000 characters.
    const QString first = codes.mid(0, 50000).join(QStringLiteral(", ")) + QStringLiteral(",");
    const QString second = codes.mid(50000).join(QStringLiteral(", "));
    EXPECT_NEAR(measure.width(FontStyle(), list),
                measure.width(FontStyle(), first) + measure.width(FontStyle(), QStringLiteral(" ")) +
                    measure.width(FontStyle(), second),
                1);
    const QStringList lines = measure.wrap(FontStyle(), list, 100, 3);
    // More lines than the limit of three show that the text goes on. The check also comes before
    // the comparison of the first three lines.
    ASSERT_GT(lines.size(), 3);
    EXPECT_LE(lines.size(), 5);  // never the thousands of lines of the whole list
    // Three hundred codes are more than three lines of 100 mm can hold, so wrapping that short
    // list without a limit gives the reference for the first three lines.
    EXPECT_EQ(lines.mid(0, 3),
              measure.wrap(FontStyle(), codes.mid(0, 300).join(QStringLiteral(", ")), 100).mid(0, 3));
}

// Numbers, most of a large day's distinct texts, are measured without shaping them where the
// font's digits allow it: the widths are the shaped ones to the last bit, kerned runs of ones
// included, in fonts of other sizes, weights and digit shapes, and where a long number is
// measured in pieces.
TEST(TextMeasureTest, NumbersAreAsWideAsShaped) {
    FontStyle serif;
    serif.family = QStringLiteral("DejaVu Serif");
    // The test does not depend on these fonts being installed: Qt substitutes a missing family,
    // and both sides of the comparison then use the substitute.
    const FontStyle fonts[] = {FontStyle().withSize(7), FontStyle().withBold(), serif,
                               FontStyle{QStringLiteral("Courier New"), 9, false, true, false}};
    const QString numbers[] = {QStringLiteral("0"),    QStringLiteral("11"),         QStringLiteral("1111"),
                               QStringLiteral("2111"), QStringLiteral("1234567890"), QStringLiteral("000000000000000"),
                               QString(3000, u'7')};
    for (const FontStyle& font : fonts) {
        // A new one for each font, so no width measured for the font before can be carried over.
        TextMeasure measure;
        const QFontMetricsF shaped(toQFont(font));
        for (const QString& number : numbers) {
            double expected = 0;
            // The sum is built in pieces because floating-point results depend on how the parts
            // are added. The 3000 sevens are taken as 1024, 1024 and 952 digits; shorter numbers
            // are one piece.
            for (qsizetype i = 0; i < number.size(); i += 1024) {
                expected += shaped.horizontalAdvance(number.mid(i, 1024));
            }
            // Compared exactly, without a tolerance. The multiplication by the reciprocal is part
            // of that: dividing by kTextUnitsPerMm could round differently in the last bit.
            EXPECT_EQ(measure.width(font, number), expected * (1 / kTextUnitsPerMm))
                << qPrintable(font.family) << " " << number.size() << " digits";
        }
    }
}

}  // namespace

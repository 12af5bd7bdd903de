/*
 * Plays short scripts of operations to a Paginator and compares a text trace of what happened with
 * the expected lines. run hands each Op to the paginator, TraceListener writes down the callbacks
 * as they come, and the slices a call returned are added once that call is over. Pages opened or
 * closed during a call therefore stand in the trace before its slices, even before slices that lie
 * on an earlier page. Expected lists must follow that order and not the order on paper.
 */
#include <vector>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "report/Paginator.h"

namespace {

using report::BlockExtent;
using report::ColumnLevel;
using report::Paginator;
using report::Slice;

// Pages are 100 mm tall with the body ending at 100; each page header ends at 10.
class TraceListener : public Paginator::Listener {
public:
    // The returned y is where the body of the page starts. With the body ending at 100, a full
    // column holds 90, the figure behind the splits in the cases.
    double openPage(int page) override {
        trace << QStringLiteral("open%1").arg(page);
        return 10;
    }
    void closePage(int page) override { trace << QStringLiteral("close%1").arg(page); }
    // Levels count from 0 at the first push, so the columns pushed inside it show as L1. Whole
    // doubles print without decimals, "y30" and not "y30.0", and the expected strings rely on it.
    void placeColumnHeader(int level, int page, int column, double x, double y) override {
        trace << QStringLiteral("hdr L%1 p%2 c%3 x%4 y%5").arg(level).arg(page).arg(column).arg(x).arg(y);
    }
    QStringList trace;
};

// One record serves all six kinds. run reads only the fields that belong to the kind, and the
// helpers below leave the others empty.
struct Op {
    enum Kind { Push, Pop, Place, Unit, BreakPage, BreakColumn } kind;
    std::vector<double> values;  // Push: column x's; Place/Unit: heights
    double extra = 0;            // Push: header height
    std::vector<double> breaks;  // Place: break offsets
    // Used only when the block is taller than a whole page. A block of 60 with a fallback at 30
    // moves whole to the next page when 40 is left. One of 100 with fallbacks at 20, 50 and 70 is
    // cut at 20 when 30 is left.
    std::vector<double> fallbackBreaks;
    // Ranges, as offsets in the block, that a forced cut must not run through. With ranges 84-88
    // and 86-93, a cut at 90 moves up to 86, which lies inside the first range, and so on to 84.
    std::vector<std::pair<double, double>> solid;
    std::vector<BlockExtent> extents = {};  // Unit: blocks with more than a height
};

// With a header height of 0 the level has no header and the trace gets no hdr line for it.
Op push(std::vector<double> xs, double header = 0) {
    return {Op::Push, std::move(xs), header, {}, {}, {}};
}
Op pop() {
    return {Op::Pop, {}, 0, {}, {}, {}};
}
// run reads values[0] for a Place, so exactly one height goes in. As an example of breaks, a block
// of 50 placed at y 70 has 30 left. Of the breaks 10, 20, 35 and 45 the last that fits is 20,
// giving slices 0-20 and 20-50.
Op block(double h, std::vector<double> breaks = {}, std::vector<double> fallbackBreaks = {},
         std::vector<std::pair<double, double>> solid = {}) {
    return {Op::Place, {h}, 0, std::move(breaks), std::move(fallbackBreaks), std::move(solid)};
}
// The blocks are to stay in one column. After a block of 65 the next y is 75, and three of 10
// would end at 105, so all three move on. Five of 20 make 100, more than the 90 of a full column,
// so moving would not help and they split where they stand.
Op unit(std::vector<double> heights) {
    return {Op::Unit, std::move(heights), 0, {}, {}, {}};
}
// A unit of blocks given whole.
Op unitOf(std::vector<BlockExtent> extents) {
    return {Op::Unit, {}, 0, {}, {}, {}, std::move(extents)};
}
// From blankFrom down the block holds only space, which may be lost at the end of a column. A
// block of 40 blank from 25, placed at y 70, has its content end at 95. It stays and is cut to
// 0-30.
BlockExtent blankBelow(double h, double blankFrom) {
    BlockExtent e{h, {}, {}, {}};
    e.blankFrom = blankFrom;
    return e;
}
// Such a block may not open a column without the block before it. In the case with eight rows of
// 15 and a footer of 5, a sixth row would just fit on page 1 (10 + 6 * 15 = 100), but it goes to
// page 2 so that the footer has company.
BlockExtent keptWithPrevious(double h) {
    BlockExtent e{h, {}, {}, {}};
    e.keepWithPrevious = true;
    return e;
}
// Goes through placeUnit as a unit of one. The Place branch in run rebuilds the extent from four
// fields and would drop blankFrom and keepWithPrevious.
Op placeExtent(BlockExtent extent) {
    return unitOf({std::move(extent)});
}
// Does nothing on an empty page. After content, the new page opens only when something with a
// height follows, so a block of height 0 still lands on the old page.
Op breakPage() {
    return {Op::BreakPage, {}, 0, {}, {}, {}};
}
// Like breakPage, it has no effect while the column is still empty.
Op breakColumn() {
    return {Op::BreakColumn, {}, 0, {}, {}, {}};
}

struct Case {
    const char* name;
    std::vector<Op> ops;
    // Page and header events as they happen, then the slices each call returned ("page column x y from-to").
    QStringList expected;
};

// from and to are offsets inside the block, not places on the page, so the second part of a split
// block starts where the first one ended.
QString describe(const Slice& s) {
    return QStringLiteral("p%1 c%2 x%3 y%4 %5-%6")
        .arg(s.page)
        .arg(s.column)
        .arg(s.x)
        .arg(s.y)
        .arg(s.from)
        .arg(s.to);
}

QStringList run(const Case& c) {
    TraceListener listener;
    Paginator paginator(listener, 100);
    paginator.start();
    for (const Op& op : c.ops) {
        std::vector<Slice> slices;
        switch (op.kind) {
            case Op::Push:
                paginator.pushLevel(ColumnLevel{op.values, op.extra});
                break;
            case Op::Pop:
                paginator.popLevel();
                // Records where the parent level goes on, below the deepest column: a header of 8
                // and a block of 30 from y 10 give 48.
                listener.trace << QStringLiteral("pop y%1").arg(paginator.y());
                break;
            case Op::Place:
                slices = paginator.place(BlockExtent{op.values[0], op.breaks, op.fallbackBreaks, op.solid});
                break;
            // The braces give extents its own scope. Without them the later case labels would jump
            // past its initialisation, which does not compile.
            case Op::Unit: {
                std::vector<BlockExtent> extents = op.extents;
                for (double h : op.values) {
                    extents.push_back(BlockExtent{h, {}, {}, {}});
                }
                slices = paginator.placeUnit(extents);
                break;
            }
            case Op::BreakPage:
                paginator.breakPage();
                break;
            case Op::BreakColumn:
                paginator.breakColumn();
                break;
        }
        for (const Slice& s : slices) {
            listener.trace << describe(s);
        }
    }
    // finish closes the last page, so it has to run before the trace is read or the final close
    // line is missing.
    paginator.finish();
    return listener.trace;
}

class PaginatorTest : public ::testing::TestWithParam<Case> {};

TEST_P(PaginatorTest, PlacesBlocksAsExpected) {
    const Case& c = GetParam();
    EXPECT_EQ(run(c).join(QLatin1Char('\n')).toStdString(), c.expected.join(QLatin1Char('\n')).toStdString());
}

// In the newspaper case the first block ends at y 30 and a header of 8 puts the column's blocks at
// 38. One of 35 ends at 73 and a second would end at 108, so it goes to column 1, which also
// starts at 30 because both columns hang below the same parent block. On the next page they start
// at 10, and two blocks fit in one column.
const std::vector<Case> kCases = {
    {"blocks go down the page and the one that does not fit moves to the next page",
     {push({5}), block(40), block(40), block(40)},
     {"open0", "p0 c0 x5 y10 0-40", "p0 c0 x5 y50 0-40", "close0", "open1", "p1 c0 x5 y10 0-40", "close1"}},
    {"a block splits at its last break point that fits",
     {push({5}), block(60), block(50, {10, 20, 35, 45})},
     {"open0", "p0 c0 x5 y10 0-60", "close0", "open1", "p0 c0 x5 y70 0-20", "p1 c0 x5 y10 20-50", "close1"}},
    {"a block with no break point and taller than a page is cut at the page end",
     {push({5}), block(150)},
     {"open0", "close0", "open1", "p0 c0 x5 y10 0-90", "p1 c0 x5 y10 90-150", "close1"}},
    {"newspaper columns fill down then across, header at the top of each column",
     {push({0}), block(20), push({0, 150}, 8), block(35), block(35), block(35), block(35)},
     {"open0", "p0 c0 x0 y10 0-20", "hdr L1 p0 c0 x0 y30", "p0 c0 x0 y38 0-35", "hdr L1 p0 c1 x150 y30",
      "p0 c1 x150 y38 0-35", "close0", "open1", "hdr L1 p1 c0 x0 y10", "p1 c0 x0 y18 0-35",
      "p1 c0 x0 y53 0-35", "close1"}},
    {"a column that gets nothing gets no header; the parent goes on below the deepest column",
     {push({0}), push({0, 150}, 8), block(30), pop(), block(10)},
     {"open0", "hdr L1 p0 c0 x0 y10", "p0 c0 x0 y18 0-30", "pop y48", "p0 c0 x0 y48 0-10", "close0"}},
    {"a header never stays alone at the bottom of a column",
     {push({0}), block(85), push({0, 150}, 8), block(5), block(5)},
     {"open0", "p0 c0 x0 y10 0-85", "close0", "open1", "hdr L1 p1 c0 x0 y10", "p1 c0 x0 y18 0-5",
      "p1 c0 x0 y23 0-5", "close1"}},
    {"a unit that does not fit moves whole to the next column",
     {push({0}), push({0, 150}), block(65), unit({10, 10, 10})},
     {"open0", "p0 c0 x0 y10 0-65", "p0 c1 x150 y10 0-10", "p0 c1 x150 y20 0-10", "p0 c1 x150 y30 0-10",
      "close0"}},
    {"a unit taller than a column splits where it stands",
     {push({0}), push({0, 150}), block(60), unit({20, 20, 20, 20, 20})},
     {"open0", "p0 c0 x0 y10 0-60", "p0 c0 x0 y70 0-20", "p0 c1 x150 y10 0-20", "p0 c1 x150 y30 0-20",
      "p0 c1 x150 y50 0-20", "p0 c1 x150 y70 0-20", "close0"}},
    {"a page break on an empty page does nothing",
     {push({0}), breakPage(), block(10), breakPage(), block(10)},
     {"open0", "p0 c0 x0 y10 0-10", "close0", "open1", "p1 c0 x0 y10 0-10", "close1"}},
    {"a column break moves to the next column only when the column has content",
     {push({0}), push({0, 150}), breakColumn(), block(10), breakColumn(), block(10)},
     {"open0", "p0 c0 x0 y10 0-10", "p0 c1 x150 y10 0-10", "close0"}},
    {"columns started low on a page move on when the first block does not fit",
     {push({0}), block(80), push({0, 150}, 5), block(20)},
     {"open0", "p0 c0 x0 y10 0-80", "close0", "open1", "hdr L1 p1 c0 x0 y10", "p1 c0 x0 y15 0-20", "close1"}},
    {"a page break with nothing after it opens no page",
     {push({0}), block(10), breakPage(), block(0)},
     {"open0", "p0 c0 x0 y10 0-10", "p0 c0 x0 y20 0-0", "close0"}},
    {"fallback break points serve only a block that fits on no page",
     {push({0}), block(50), block(60, {}, {30}), block(100, {}, {20, 50, 70}), block(30)},
     {"open0", "p0 c0 x0 y10 0-50", "close0", "open1", "p1 c0 x0 y10 0-60", "close1", "open2",
      "p1 c0 x0 y70 0-20", "p2 c0 x0 y10 20-100", "close2", "open3", "p3 c0 x0 y10 0-30", "close3"}},
    {"only blank space runs past the column's end: the block stays, the column ends with it",
     {push({0}), block(60), placeExtent(blankBelow(40, 25)), block(10)},
     {"open0", "p0 c0 x0 y10 0-60", "p0 c0 x0 y70 0-30", "close0", "open1", "p1 c0 x0 y10 0-10", "close1"}},
    {"a unit whose content fits without its blank tail does not move",
     {push({0}), block(60), unitOf({BlockExtent{10, {}, {}, {}}, blankBelow(30, 15)})},
     {"open0", "p0 c0 x0 y10 0-60", "p0 c0 x0 y70 0-10", "p0 c0 x0 y80 0-20", "close0"}},
    {"a unit split where it stands never leaves a footer alone at the top of a page",
     {push({0}), block(60), unitOf({BlockExtent{15, {}, {}, {}}, BlockExtent{15, {}, {}, {}},
                                    BlockExtent{15, {}, {}, {}}, BlockExtent{15, {}, {}, {}},
                                    BlockExtent{15, {}, {}, {}}, BlockExtent{15, {}, {}, {}},
                                    BlockExtent{15, {}, {}, {}}, BlockExtent{15, {}, {}, {}},
                                    keptWithPrevious(5)})},
     {"open0", "p0 c0 x0 y10 0-60", "close0", "open1", "close1", "open2", "p0 c0 x0 y70 0-15",
      "p0 c0 x0 y85 0-15", "p1 c0 x0 y10 0-15", "p1 c0 x0 y25 0-15", "p1 c0 x0 y40 0-15",
      "p1 c0 x0 y55 0-15", "p1 c0 x0 y70 0-15", "p2 c0 x0 y10 0-15", "p2 c0 x0 y25 0-5", "close2"}},
    {"a footer that fits with its last row stays in the column",
     {push({0}), block(70), unitOf({BlockExtent{15, {}, {}, {}}, keptWithPrevious(5)})},
     {"open0", "p0 c0 x0 y10 0-70", "p0 c0 x0 y80 0-15", "p0 c0 x0 y95 0-5", "close0"}},
    {"a forced cut moves up to the top of the text it would run through",
     {push({0}), block(150, {}, {}, {{0, 5}, {84, 88}, {86, 93}, {93, 97}})},
     {"open0", "close0", "open1", "p0 c0 x0 y10 0-84", "p1 c0 x0 y10 84-150", "close1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PaginatorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores, which
                             // rules out the sentences in Case::name. The number is the place in
                             // kCases from 0, so inserting a case renumbers those after it.
                             return std::to_string(info.index);
                         });

}  // namespace

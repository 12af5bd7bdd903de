#pragma once

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace report {

// What the paginator needs to know of a block: its height and where it may be split.
struct BlockExtent {
    double height = 0;
    std::vector<double> breaks;  // ascending offsets strictly inside (0, height)
    // Where something kept together may be split after all, when it fits on no
    // page whole (between the rows of a legend, the lines of a memo in a region).
    std::vector<double> fallbackBreaks;
    // Spans [top, bottom) of what a cut must not run through (text lines): a cut
    // forced where no break point serves moves up to the top of such a span.
    std::vector<std::pair<double, double>> solid;
    // Below this offset the block is blank (the empty tail of a band): at a
    // column's end the tail is left out rather than carried over, so what has
    // content moves on only when the content does not fit. Negative: no tail.
    double blankFrom = -1;
    // In a unit, it never starts a column alone: the block before it goes
    // with it (a group footer with its group's last row).
    bool keepWithPrevious = false;
    // The column header of the innermost level is not placed for it: a column
    // it starts has no header (what is carried over below a report's rows).
    bool withoutColumnHeader = false;
};

// Columns that a report fills down and then across: their left edges on the
// page and the height of the column header printed at the top of each column.
struct ColumnLevel {
    std::vector<double> xs;
    double headerHeight = 0;
};

// Where (part of) a block goes: block index within the call, page and column,
// the top-left corner on the page, and the part [from, to) of the block.
struct Slice {
    int block = 0;
    int page = 0;
    int level = 0;
    int column = 0;
    double x = 0;
    double y = 0;
    double from = 0;
    double to = 0;
};

// Pagination and band breaking, apart from any report or drawing: blocks of
// given heights go down the current column; a block that does not fit is split
// at its last break point that fits, or moves to the next column or page as a
// whole; kept-together units move as a whole when they fit in a fresh column.
// A page break waits for the next content, so a break with nothing after it
// opens no empty page.
// Columns nest in levels (a report's columns inside its parent's); the column
// header of every level is placed lazily, when the first content of a column
// arrives, so a column that gets nothing gets no header, and one that gets
// only blocks without it (a summary carried over) gets none either.
class Paginator {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A page opens: place what heads it; return where its body starts.
        virtual double openPage(int page) = 0;
        virtual void closePage(int page) = 0;
        virtual void placeColumnHeader(int level, int page, int column, double x, double y) = 0;
        // A slice with height of the given block (index within the call) lands on a page.
        virtual void bodyPlaced(int /*block*/, int /*page*/) {}
    };

    // bodyBottom: where the body of every page ends (above the page footer).
    Paginator(Listener& listener, double bodyBottom);

    void start();
    void finish();

    void pushLevel(ColumnLevel level);
    void popLevel();

    std::vector<Slice> place(const BlockExtent& block);
    // Places blocks as one unit kept together where it fits.
    std::vector<Slice> placeUnit(const std::vector<BlockExtent>& blocks);

    // A new page (or column) unless nothing has been placed on the current one;
    // the page opens when the next content with height arrives.
    void breakPage();
    void breakColumn();

    int page() const { return m_page; }
    int pageCount() const { return m_page + 1; }
    double y() const { return m_y; }
    double x() const;
    int level() const { return int(m_levels.size()) - 1; }
    int column() const;
    bool pageHasBody() const { return m_pageHasBody; }

private:
    struct Level {
        ColumnLevel columns;
        int column = 0;
        double top = 0;  // where its columns start on this page (its header goes there)
        double maxY = 0;
        bool headerPending = false;
        bool hasContent = false;
    };

    void placeOne(const BlockExtent& block, int index, std::vector<Slice>& out);
    void placeSlices(const BlockExtent& block, int index, std::vector<Slice>& out);
    // The levels whose pending headers the block being placed brings.
    std::size_t headedLevels() const;
    double breakAt(const BlockExtent& block, double from, double avail) const;
    void moveOnUnlessFits(double height);
    static double forcedCut(const BlockExtent& block, double from, double cut);
    void takePendingBreak();
    void openBody();
    void putSlice(int block, double from, double to, std::vector<Slice>& out);
    void emitPendingHeaders(std::size_t levels);
    double pendingHeight() const;
    double nextPlaceCapacity() const;
    double freshPageCapacity() const;
    void advanceColumn();
    void newPage();

    Listener& m_listener;
    double m_bottom;
    std::vector<Level> m_levels;
    int m_page = -1;
    double m_y = 0;
    double m_bodyTop = 0;
    bool m_pageHasBody = false;
    bool m_breakPending = false;
    // The block being placed brings no header of the innermost level.
    bool m_withoutHeader = false;
};

// The report's page leaves no room for its body (a page header taller than the page, say).
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace report

#include "Paginator.h"

#include <algorithm>
#include <numeric>

namespace report {

namespace {
constexpr double kEps = 1e-6;

// The height of a block up to the end of its content.
double contentHeight(const BlockExtent& block) {
    return block.blankFrom >= 0 ? std::min(block.blankFrom, block.height) : block.height;
}
}  // namespace

Paginator::Paginator(Listener& listener, double bodyBottom) : m_listener(listener), m_bottom(bodyBottom) {}

void Paginator::start() {
    m_page = 0;
    openBody();
}

void Paginator::openBody() {
    m_y = m_bodyTop = m_listener.openPage(m_page);
    m_pageHasBody = false;
    m_breakPending = false;
    // Every later page would be as full, and the body would never get placed.
    if (m_bottom - m_bodyTop <= kEps) {
        throw LayoutError("O cabeçalho e o rodapé da página não deixam espaço para o corpo do relatório.");
    }
}

void Paginator::finish() {
    m_listener.closePage(m_page);
}

double Paginator::x() const {
    if (m_levels.empty()) {
        return 0;
    }
    // After a page break the next content goes to the first column.
    const Level& l = m_levels.back();
    return l.columns.xs.empty() ? 0 : l.columns.xs[size_t(column())];
}

int Paginator::column() const {
    return m_levels.empty() || m_breakPending ? 0 : m_levels.back().column;
}

void Paginator::pushLevel(ColumnLevel columns) {
    if (columns.xs.empty()) {
        columns.xs.push_back(x());
    }
    Level level;
    level.columns = std::move(columns);
    // Outer headers still waiting go above this level's columns.
    level.top = m_y + pendingHeight();
    level.maxY = m_y;
    level.headerPending = level.columns.headerHeight > 0;
    m_levels.push_back(std::move(level));
}

void Paginator::popLevel() {
    const Level done = m_levels.back();
    m_levels.pop_back();
    m_y = std::max(m_y, done.maxY);
    if (!m_levels.empty()) {
        Level& parent = m_levels.back();
        parent.maxY = std::max(parent.maxY, m_y);
        parent.hasContent = parent.hasContent || done.hasContent;
    }
}

std::size_t Paginator::headedLevels() const {
    return m_withoutHeader && !m_levels.empty() ? m_levels.size() - 1 : m_levels.size();
}

double Paginator::pendingHeight() const {
    double h = 0;
    for (std::size_t i = 0; i < headedLevels(); ++i) {
        if (m_levels[i].headerPending) {
            h += m_levels[i].columns.headerHeight;
        }
    }
    return h;
}

double Paginator::freshPageCapacity() const {
    double headers = 0;
    for (std::size_t i = 0; i < headedLevels(); ++i) {
        headers += m_levels[i].columns.headerHeight;
    }
    // The next page's header is not laid out yet; this one's is the best guess.
    return m_bottom - m_bodyTop - headers;
}

double Paginator::nextPlaceCapacity() const {
    if (!m_levels.empty()) {
        const Level& l = m_levels.back();
        if (size_t(l.column) + 1 < l.columns.xs.size()) {
            return m_bottom - l.top - (m_withoutHeader ? 0 : l.columns.headerHeight);
        }
    }
    return freshPageCapacity();
}

void Paginator::emitPendingHeaders(size_t levels) {
    for (size_t i = 0; i < levels && i < m_levels.size(); ++i) {
        Level& l = m_levels[i];
        if (!l.headerPending) {
            continue;
        }
        l.headerPending = false;
        m_listener.placeColumnHeader(int(i), m_page, l.column, l.columns.xs[size_t(l.column)], m_y);
        m_y += l.columns.headerHeight;
        for (Level& each : m_levels) {
            each.maxY = std::max(each.maxY, m_y);
        }
    }
}

void Paginator::putSlice(int block, double from, double to, std::vector<Slice>& out) {
    if (to - from > kEps) {
        emitPendingHeaders(headedLevels());
    }
    Slice s;
    s.block = block;
    s.page = m_page;
    s.level = level();
    s.column = column();
    s.x = x();
    s.y = m_y;
    s.from = from;
    s.to = to;
    out.push_back(s);
    if (to - from > kEps) {
        m_listener.bodyPlaced(block, m_page);
        m_y += to - from;
        m_pageHasBody = true;
        for (Level& l : m_levels) {
            l.hasContent = true;
            l.maxY = std::max(l.maxY, m_y);
        }
    }
}

void Paginator::advanceColumn() {
    if (m_levels.empty()) {
        newPage();
        return;
    }
    Level& l = m_levels.back();
    if (size_t(l.column) + 1 >= l.columns.xs.size()) {
        newPage();
        return;
    }
    // Headers of the outer levels belong to this page whatever this column holds.
    emitPendingHeaders(m_levels.size() - 1);
    ++l.column;
    m_y = l.top;
    l.headerPending = l.columns.headerHeight > 0;
    l.hasContent = false;
}

void Paginator::newPage() {
    m_listener.closePage(m_page);
    ++m_page;
    openBody();
    double top = m_y;
    for (Level& l : m_levels) {
        l.column = 0;
        l.top = top;
        l.maxY = m_y;
        l.headerPending = l.columns.headerHeight > 0;
        l.hasContent = false;
        top += l.columns.headerHeight;
    }
}

double Paginator::breakAt(const BlockExtent& block, double from, double avail) const {
    double cut = -1;
    double next = block.height;
    for (double b : block.breaks) {
        if (b > from + kEps) {
            next = std::min(next, b);
            if (b <= from + avail + kEps) {
                cut = std::max(cut, b);
            }
        }
    }
    // What lies before the next break point fits in no column whole: what is
    // kept together in it splits where its rows or lines allow.
    if (next - from > std::max(nextPlaceCapacity(), freshPageCapacity()) + kEps) {
        for (double b : block.fallbackBreaks) {
            if (b > from + kEps && b <= from + avail + kEps) {
                cut = std::max(cut, b);
            }
        }
    }
    return cut;
}

double Paginator::forcedCut(const BlockExtent& block, double from, double cut) {
    // Up to the top of the text the cut would run through, and again while the
    // new cut runs through another; text starting at the top of the part is
    // taller than the column and gets cut anyway.
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& [top, bottom] : block.solid) {
            if (top > from + kEps && top < cut - kEps && bottom > cut + kEps) {
                cut = top;
                moved = true;
            }
        }
    }
    return cut;
}

void Paginator::takePendingBreak() {
    if (m_breakPending) {
        newPage();
    }
}

void Paginator::placeOne(const BlockExtent& block, int index, std::vector<Slice>& out) {
    m_withoutHeader = block.withoutColumnHeader;
    placeSlices(block, index, out);
    m_withoutHeader = false;
}

void Paginator::placeSlices(const BlockExtent& block, int index, std::vector<Slice>& out) {
    const double h = block.height;
    if (h <= kEps) {
        putSlice(index, 0, h, out);
        return;
    }
    takePendingBreak();
    const double content = contentHeight(block);
    double from = 0;
    for (;;) {
        const double avail = m_bottom - m_y - pendingHeight();
        const double rest = h - from;
        if (rest <= avail + kEps) {
            putSlice(index, from, h, out);
            return;
        }
        if (content - from <= avail + kEps) {
            // Only blank space runs past the column's end: the column ends with it.
            putSlice(index, from, from + std::max(0.0, avail), out);
            return;
        }
        double cut = breakAt(block, from, avail);
        if (cut > 0) {
            putSlice(index, from, cut, out);
            from = cut;
            advanceColumn();
            continue;
        }
        if (std::max(nextPlaceCapacity(), freshPageCapacity()) > avail + kEps) {
            advanceColumn();
            continue;
        }
        // Nothing further on offers more room: cut the block where the column ends.
        cut = avail > kEps ? forcedCut(block, from, from + avail) : h;
        putSlice(index, from, cut, out);
        from = cut;
        if (from >= h - kEps) {
            return;
        }
        advanceColumn();
    }
}

std::vector<Slice> Paginator::place(const BlockExtent& block) {
    std::vector<Slice> out;
    placeOne(block, 0, out);
    return out;
}

std::vector<Slice> Paginator::placeUnit(const std::vector<BlockExtent>& blocks) {
    std::vector<Slice> out;
    if (blocks.empty()) {
        return out;
    }
    const double total = std::accumulate(blocks.begin(), blocks.end() - 1, 0.0,
                                         [](double sum, const BlockExtent& b) { return sum + b.height; }) +
                         contentHeight(blocks.back());
    if (total > kEps) {
        takePendingBreak();
    }
    moveOnUnlessFits(total);
    for (size_t i = 0; i < blocks.size(); ++i) {
        // A unit split where it stands still keeps a block with the one it follows.
        if (i + 1 < blocks.size() && blocks[i + 1].keepWithPrevious && blocks[i].height > kEps) {
            takePendingBreak();
            moveOnUnlessFits(blocks[i].height + contentHeight(blocks[i + 1]));
        }
        placeOne(blocks[i], int(i), out);
    }
    return out;
}

void Paginator::moveOnUnlessFits(double height) {
    const double avail = m_bottom - m_y - pendingHeight();
    if (height > avail + kEps && height <= nextPlaceCapacity() + kEps) {
        advanceColumn();
    }
}

void Paginator::breakPage() {
    if (m_pageHasBody) {
        m_breakPending = true;
    }
}

void Paginator::breakColumn() {
    if (!m_breakPending && !m_levels.empty() && m_levels.back().hasContent) {
        advanceColumn();
    }
}

}  // namespace report

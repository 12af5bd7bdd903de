#include "GridRows.h"

#include <algorithm>

namespace report {

std::optional<Block> GridRows::add(Block cell) {
    const double x = m_positions.empty() ? 0 : m_positions[size_t(m_cells)];
    cell.breaks.clear();
    m_row.append(cell, x, 0);
    m_row.height = std::max(m_row.height, cell.height);
    m_row.breaks.clear();
    ++m_cells;
    if (m_cells >= int(std::max<size_t>(1, m_positions.size()))) {
        return flush();
    }
    return std::nullopt;
}

std::optional<Block> GridRows::flush() {
    if (m_cells == 0) {
        return std::nullopt;
    }
    Block row = std::move(m_row);
    m_row = Block();
    m_cells = 0;
    return row;
}

}  // namespace report

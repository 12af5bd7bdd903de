/*
 * Collects cells until every column has one, then joins them into a single block as tall as the
 * tallest.
 */
#include "GridRows.h"

#include <algorithm>

namespace report {

std::optional<Block> GridRows::add(Block cell) {
    m_cells.push_back(std::move(cell));
    // Without positions each cell makes a row of its own.
    if (m_cells.size() >= std::max<size_t>(1, m_positions.size())) {
        return flush();
    }
    return std::nullopt;
}

std::optional<Block> GridRows::flush() {
    if (m_cells.empty()) {
        return std::nullopt;
    }
    Block row;
    for (const Block& cell : m_cells) {
        row.height = std::max(row.height, cell.height);
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
        Block& cell = m_cells[i];
        cell.stretchTo(row.height);
        // A break point inside one cell would cut through its neighbours, so the joined row keeps
        // none.
        cell.breaks.clear();
        cell.fallbackBreaks.clear();
        row.append(cell, m_positions.empty() ? 0 : m_positions[i], 0);
    }
    m_cells.clear();
    return row;
}

}  // namespace report

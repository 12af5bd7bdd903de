#pragma once

#include <optional>
#include <vector>

#include "report/Block.h"

namespace report {

// Puts the detail blocks of a report printed across then down side by side:
// each block takes the next column, and a row is finished when every column
// has one (or when something else must print below it). The cells of a row
// share its height: their stretching frames and rules reach its bottom.
class GridRows {
public:
    explicit GridRows(std::vector<double> positions) : m_positions(std::move(positions)) {}

    // A finished row, when this cell completes one.
    std::optional<Block> add(Block cell);
    // The row in progress, if it holds any cell.
    std::optional<Block> flush();

private:
    std::vector<double> m_positions;
    std::vector<Block> m_cells;
};

}  // namespace report

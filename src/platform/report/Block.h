#pragma once

#include <cstdint>
#include <vector>

#include "report/Document.h"

namespace report {

// A laid-out band (or part of one) waiting to be placed: drawing items relative
// to its top-left corner, its height, and the offsets where it may be split
// when it does not fit where it falls. Stretched frames and rules are marked
// clippable: a split cuts them and each part draws its own piece.
struct Block {
    double height = 0;
    std::vector<DrawItem> items;
    std::vector<std::uint8_t> clippable;  // one flag per item
    std::vector<double> breaks;           // ascending, strictly inside (0, height)

    void add(DrawItem item, bool clip = false);
    // Adds another block's items and break offsets, moved by (dx, dy).
    void append(const Block& other, double dx, double dy);
    bool isEmpty() const { return items.empty() && height <= 0; }

    // The part between two offsets, moved to start at 0. Items that are not
    // clippable go to the part where their top lies; items hanging outside the
    // block go to the first or the last part.
    Block slice(double from, double to) const;
};

}  // namespace report

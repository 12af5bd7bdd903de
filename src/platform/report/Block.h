#pragma once

#include <cstdint>
#include <vector>

#include "report/Document.h"

namespace report {

// A laid-out band (or part of one) waiting to be placed: drawing items relative
// to its top-left corner, its height, and the offsets where it may be split
// when it does not fit where it falls. A split cuts frames and rules, each part
// drawing its own piece; text and pictures go whole to one part.
struct Block {
    double height = 0;
    std::vector<DrawItem> items;
    // One flag per item: frames and rules that stretch with their band or
    // region, whose bottom follows it when it grows.
    std::vector<std::uint8_t> stretching;
    std::vector<double> breaks;  // ascending, strictly inside (0, height)
    // Where what is kept together may still be split when it fits on no page
    // whole (between the rows of a legend, the lines of a memo in a region).
    std::vector<double> fallbackBreaks;
    // Where outline entries start, as offsets from the top, with their captions.
    struct OutlineMark {
        double offset = 0;
        QString caption;
    };
    std::vector<OutlineMark> outline;
    // Below this offset the block holds no item, only the empty tail of its
    // band's design; negative when its items reach its bottom.
    double blankFrom = -1;
    // Never starts a column alone: the block before it goes with it (a group footer).
    bool keepWithPrevious = false;
    // Brings no column header to a column or page of its own (a summary band:
    // the headings head rows, not totals, legends or signatures carried over).
    bool withoutColumnHeader = false;

    void add(DrawItem item, bool stretch = false);
    // Adds another block's items and break offsets, moved by (dx, dy).
    void append(const Block& other, double dx, double dy);
    bool isEmpty() const { return items.empty() && height <= 0; }

    // Grows the block to a height; the stretching items that reach its bottom follow it.
    void stretchTo(double newHeight);

    // The part between two offsets, moved to start at 0. Text and pictures go
    // to the part where their top lies; items hanging outside the block go to
    // the first or the last part.
    Block slice(double from, double to) const;
};

}  // namespace report

/*
 * Collects drawing items into blocks, lengthens a block's stretching frames and rules when it
 * grows, and cuts it between two offsets into parts that start at 0. The items and the stretching
 * flags are parallel lists: add and append extend both, while stretchTo and slice read them by one
 * index, so neither list may change without the other.
 */
#include "Block.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

namespace {
// Offsets closer than this count as equal, so rounding in summed heights leaves no sliver of a
// frame and no break on a block's very edge.
constexpr double kEps = 1e-6;

// Cuts a frame or rule to the piece between two offsets; false when nothing of
// it lies there or the item is neither.
bool clip(DrawItem& item, double from, double to) {
    if (auto* box = std::get_if<BoxItem>(&item)) {
        const double top = std::max(box->rect.top(), from);
        const double bottom = std::min(box->rect.bottom(), to);
        if (bottom - top <= kEps) {
            return false;
        }
        box->rect.setTop(top);
        box->rect.setBottom(bottom);
        return true;
    }
    if (auto* line = std::get_if<LineItem>(&item)) {
        // These refer to the line's own end points in order of y, so the cut below works whichever
        // way the line was drawn.
        QPointF& upper = line->from.y() <= line->to.y() ? line->from : line->to;
        QPointF& lower = line->from.y() <= line->to.y() ? line->to : line->from;
        // A level rule has no length to cut, so it belongs to the range that starts at it: at y 50
        // it goes to 50-100 and not to 0-50, and is drawn once.
        if (lower.y() - upper.y() <= kEps) {
            return upper.y() >= from - kEps && upper.y() < to - kEps;
        }
        const double top = std::max(upper.y(), from);
        const double bottom = std::min(lower.y(), to);
        if (bottom - top <= kEps) {
            return false;
        }
        upper.setY(top);
        lower.setY(bottom);
        return true;
    }
    return false;
}

bool isCut(const DrawItem& item) {
    return std::holds_alternative<BoxItem>(item) || std::holds_alternative<LineItem>(item);
}
}  // namespace

void Block::add(DrawItem item, bool stretch) {
    items.push_back(std::move(item));
    stretching.push_back(stretch ? 1 : 0);
}

// The block's own height stays as it was; making room for what was added is left to the caller.
void Block::append(const Block& other, double dx, double dy) {
    items.reserve(items.size() + other.items.size());
    for (size_t i = 0; i < other.items.size(); ++i) {
        DrawItem copy = other.items[i];
        translate(copy, dx, dy);
        items.push_back(std::move(copy));
        stretching.push_back(other.stretching[i]);
    }
    // Offsets go in unsorted behind those already there, so the list stays ascending only when
    // blocks are appended from top to bottom.
    for (double b : other.breaks) {
        breaks.push_back(b + dy);
    }
    for (double b : other.fallbackBreaks) {
        fallbackBreaks.push_back(b + dy);
    }
    for (const OutlineMark& mark : other.outline) {
        outline.push_back({mark.offset + dy, mark.caption});
    }
}

void Block::stretchTo(double newHeight) {
    const double extra = newHeight - height;
    if (extra <= kEps) {
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        // This compares with the old height, so height may change only after the loop. Growing
        // from 20 to 30 takes a frame ending at 20 down to 30 and leaves one ending at 15.
        if (!stretching[i] || std::abs(itemBottom(items[i]) - height) > 1e-4) {
            continue;
        }
        if (auto* box = std::get_if<BoxItem>(&items[i])) {
            box->rect.setBottom(box->rect.bottom() + extra);
        } else if (auto* line = std::get_if<LineItem>(&items[i])) {
            QPointF& lower = line->from.y() >= line->to.y() ? line->from : line->to;
            lower.setY(lower.y() + extra);
        }
    }
    height = newHeight;
}

Block Block::slice(double from, double to) const {
    Block part;
    part.height = to - from;
    // With blankFrom 60, the slice 40-100 gets 20, the slice 70-100 is blank from 0, and the slice
    // 0-50 keeps the negative default.
    if (blankFrom >= 0 && blankFrom - from < part.height - kEps) {
        part.blankFrom = std::max(0.0, blankFrom - from);
    }
    // The first and last parts are open outwards, which is how items hanging outside the block
    // still find a part.
    const double lower = from <= kEps ? -std::numeric_limits<double>::infinity() : from;
    const double upper = to >= height - kEps ? std::numeric_limits<double>::infinity() : to;
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (isCut(item)) {
            DrawItem copy = item;
            if (clip(copy, lower, upper)) {
                translate(copy, 0, -from);
                part.add(std::move(copy), stretching[i]);
            }
            continue;
        }
        const double top = itemTop(item);
        if (top >= lower - kEps && top < upper - kEps) {
            DrawItem copy = item;
            translate(copy, 0, -from);
            part.add(std::move(copy), stretching[i]);
        }
    }
    for (double b : breaks) {
        // A break on the cut itself is dropped, since splitting there again would give a part
        // without height.
        if (b > from + kEps && b < to - kEps) {
            part.breaks.push_back(b - from);
        }
    }
    for (double b : fallbackBreaks) {
        if (b > from + kEps && b < to - kEps) {
            part.fallbackBreaks.push_back(b - from);
        }
    }
    for (const OutlineMark& mark : outline) {
        if (mark.offset >= lower - kEps && mark.offset < upper - kEps) {
            part.outline.push_back({std::max(0.0, mark.offset - from), mark.caption});
        }
    }
    return part;
}

}  // namespace report

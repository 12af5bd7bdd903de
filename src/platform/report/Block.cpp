#include "Block.h"

#include <algorithm>
#include <limits>

namespace report {

namespace {
constexpr double kEps = 1e-6;

// The piece of a clippable item between two offsets, or false when nothing of it lies there.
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
        QPointF& upper = line->from.y() <= line->to.y() ? line->from : line->to;
        QPointF& lower = line->from.y() <= line->to.y() ? line->to : line->from;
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
}  // namespace

void Block::add(DrawItem item, bool clip) {
    items.push_back(std::move(item));
    clippable.push_back(clip ? 1 : 0);
}

void Block::append(const Block& other, double dx, double dy) {
    items.reserve(items.size() + other.items.size());
    for (size_t i = 0; i < other.items.size(); ++i) {
        DrawItem copy = other.items[i];
        translate(copy, dx, dy);
        items.push_back(std::move(copy));
        clippable.push_back(other.clippable[i]);
    }
    for (double b : other.breaks) {
        breaks.push_back(b + dy);
    }
}

Block Block::slice(double from, double to) const {
    Block part;
    part.height = to - from;
    const double lower = from <= kEps ? -std::numeric_limits<double>::infinity() : from;
    const double upper = to >= height - kEps ? std::numeric_limits<double>::infinity() : to;
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (clippable[i]) {
            DrawItem copy = item;
            if (clip(copy, from, to)) {
                translate(copy, 0, -from);
                part.add(std::move(copy), true);
            }
            continue;
        }
        const double top = itemTop(item);
        if (top >= lower - kEps && top < upper - kEps) {
            DrawItem copy = item;
            translate(copy, 0, -from);
            part.add(std::move(copy), false);
        }
    }
    for (double b : breaks) {
        if (b > from + kEps && b < to - kEps) {
            part.breaks.push_back(b - from);
        }
    }
    return part;
}

}  // namespace report

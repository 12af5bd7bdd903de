/*
 * Geometry helpers for the drawing items, and the parts of a document that grow during layout: its
 * pages, font table and outline. The helpers visit the variant, so each kind is measured and moved
 * by its own coordinates, and a new kind without a rect fails to compile until it gets a branch
 * here.
 */
#include "Document.h"

#include <algorithm>

namespace report {

double itemTop(const DrawItem& item) {
    return std::visit(
        [](const auto& d) -> double {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, TextRun>) {
                return d.pos.y();
            } else if constexpr (std::is_same_v<T, LineItem>) {
                // A line may run in either direction, so its first end is not necessarily the
                // upper one.
                return std::min(d.from.y(), d.to.y());
            } else {
                return d.rect.top();
            }
        },
        item);
}

double itemBottom(const DrawItem& item) {
    return std::visit(
        [](const auto& d) -> double {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, TextRun>) {
                return d.pos.y() + d.height;
            } else if constexpr (std::is_same_v<T, LineItem>) {
                return std::max(d.from.y(), d.to.y());
            } else {
                return d.rect.bottom();
            }
        },
        item);
}

void translate(DrawItem& item, double dx, double dy) {
    std::visit(
        [dx, dy](auto& d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, TextRun>) {
                d.pos += QPointF(dx, dy);
                // boxLeft is an x on the same axis as pos. Late texts are aligned from it again,
                // so it has to move too.
                d.boxLeft += float(dx);
            } else if constexpr (std::is_same_v<T, LineItem>) {
                d.from += QPointF(dx, dy);
                d.to += QPointF(dx, dy);
            } else {
                d.rect.translate(dx, dy);
            }
        },
        item);
}

int FontTable::indexOf(const FontStyle& font) {
    // A report uses a handful of fonts: comparing them beats hashing the one asked for.
    const auto it = std::find(m_fonts.begin(), m_fonts.end(), font);
    if (it != m_fonts.end()) {
        return int(it - m_fonts.begin());
    }
    m_fonts.push_back(font);
    return int(m_fonts.size()) - 1;
}

Page& Document::addPage() {
    // The next addPage may move the pages, so the returned reference must not be kept across it.
    m_pages.emplace_back();
    return m_pages.back();
}

void Document::extendOutline(int page) {
    if (!m_outline.empty()) {
        // The maximum keeps an entry from shrinking when an earlier page is reported later.
        m_outline.back().lastPage = std::max(m_outline.back().lastPage, page);
    }
}

std::vector<const TextRun*> Document::texts(int page) const {
    std::vector<const TextRun*> out;
    for (const DrawItem& item : m_pages.at(size_t(page)).items) {
        if (const auto* run = std::get_if<TextRun>(&item)) {
            // The pointers lead into the page's own items and hold only until that list changes.
            out.push_back(run);
        }
    }
    return out;
}

}  // namespace report

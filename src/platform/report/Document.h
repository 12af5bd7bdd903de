#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "report/Fonts.h"

namespace report {

// Texts whose wording depends on the page they land on or on the page count.
enum class LateText : std::uint8_t { None, PageNo, PageNoDesc, PageCount };

// One line of text. pos is the top-left corner of its line box in millimetres;
// the baseline lies ascent below it.
// A large day lays out near a million of them: the fields are packed so that
// a run takes 64 bytes.
struct TextRun {
    QPointF pos;
    float ascent = 0;
    float height = 0;
    QString text;
    QRgb color = 0xff000000;
    // Every run keeps its item's box across: page-dependent texts to be aligned
    // again once their wording is known, and text wider than its box to be cut
    // at the box's edges (clip) instead of covering its neighbours.
    float boxLeft = 0;
    float boxWidth = 0;
    std::uint16_t font = 0;  // in the document's font table
    LateText late = LateText::None;
    std::uint8_t align : 7 = 0;  // Qt::AlignmentFlag horizontal bits
    bool clip : 1 = false;
};
static_assert(sizeof(TextRun) <= 64);

// A rectangle with an optional fill and an optional border (pen width 0: none).
struct BoxItem {
    QRectF rect;
    QRgb fill = 0;  // alpha 0: not filled
    QRgb pen = 0xff000000;
    float penWidth = 0;
};

struct LineItem {
    QPointF from;
    QPointF to;
    QRgb color = 0xff000000;
    float width = 0.2f;
};

struct ImageItem {
    QRectF rect;
    QImage image;  // shared, so a logo repeated on every page is stored once
};

using DrawItem = std::variant<TextRun, BoxItem, LineItem, ImageItem>;

// Top and bottom of a drawing item, in millimetres.
double itemTop(const DrawItem& item);
double itemBottom(const DrawItem& item);
// Moves a drawing item by (dx, dy) millimetres.
void translate(DrawItem& item, double dx, double dy);

struct Page {
    std::vector<DrawItem> items;
};

// An entry of a document's outline: what a report named (a group's caption, a
// band's) and the pages it covers, from where it starts to the last page its
// rows reach. y is the top of its first block, in millimetres.
struct OutlineEntry {
    QString caption;
    int page = 0;
    double y = 0;
    int lastPage = 0;
};

// Fonts used by a document, numbered in the order they first appear.
class FontTable {
public:
    int indexOf(const FontStyle& font);
    const FontStyle& at(int index) const { return m_fonts.at(size_t(index)); }
    int size() const { return int(m_fonts.size()); }

private:
    std::vector<FontStyle> m_fonts;
};

// The laid-out report: pages of plain drawing items in millimetres from the
// paper's top-left corner. Screen, printer and PDF all paint these pages.
class Document {
public:
    QSizeF pageSize() const { return m_pageSize; }  // millimetres
    void setPageSize(const QSizeF& size) { m_pageSize = size; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    FontTable& fonts() { return m_fonts; }
    const FontTable& fonts() const { return m_fonts; }

    int pageCount() const { return int(m_pages.size()); }
    const Page& page(int index) const { return m_pages.at(size_t(index)); }
    Page& page(int index) { return m_pages.at(size_t(index)); }
    Page& addPage();

    // True once every page is laid out and page counts are filled in.
    bool isComplete() const { return m_complete; }
    void setComplete(bool complete) { m_complete = complete; }

    // Texts that wait for the page count, as (page, item) positions.
    void addPendingCount(int page, int item) { m_pendingCounts.push_back({page, item}); }
    const std::vector<std::pair<int, int>>& pendingCounts() const { return m_pendingCounts; }

    // All text of a page, in drawing order, one run per entry (handy for checks).
    std::vector<const TextRun*> texts(int page) const;

    // The outline, in print order; it grows while pages are laid out.
    const std::vector<OutlineEntry>& outline() const { return m_outline; }
    void addOutlineEntry(OutlineEntry entry) { m_outline.push_back(std::move(entry)); }
    // The last entry's rows reach a page.
    void extendOutline(int page);

private:
    QSizeF m_pageSize{297, 210};
    QString m_title;
    FontTable m_fonts;
    std::vector<Page> m_pages;
    std::vector<std::pair<int, int>> m_pendingCounts;
    std::vector<OutlineEntry> m_outline;
    bool m_complete = false;
};

}  // namespace report

#include "PagePainter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include "ShapedText.h"

namespace report {

namespace {

// Box borders and straight lines on a raster device, as strips filled where the
// pen would stroke, drawn together: the raster engine fills an axis-aligned
// rectangle on a fast path, while stroking goes through the general stroker,
// which was most of the time a screen page took. Strips on one line that meet
// (the shared edges of a grid's cells) are filled once, as one.
// Vector devices (PDF, printer) keep the stroke: one operator there, and the
// file says "rectangle".
//
// The strips wait while texts are drawn (a border and a text of the same colour
// give the same pixels in either order) and are filled before anything else, so
// that a fill or picture still covers the borders drawn before it.
class RasterBorders {
public:
    void addBox(const QRectF& r, QRgb color, double width) {
        noteColor(color);
        const QRectF outer = r.adjusted(-width / 2, -width / 2, width / 2, width / 2);
        if (r.width() <= width || r.height() <= width) {
            m_solid.push_back({outer, color});
        } else {
            m_strips.push_back({true, outer.top(), width, outer.left(), outer.right(), color});
            m_strips.push_back({true, outer.bottom() - width, width, outer.left(), outer.right(), color});
            m_strips.push_back({false, outer.left(), width, outer.top(), outer.bottom(), color});
            m_strips.push_back({false, outer.right() - width, width, outer.top(), outer.bottom(), color});
        }
    }

    // A line with flat ends; false when it is not across or down the page, or
    // hairline (width 0: one device pixel whatever the scale).
    bool addLine(QPointF from, QPointF to, QRgb color, double width) {
        if (width <= 0 || (from.y() != to.y() && from.x() != to.x())) {
            return false;
        }
        noteColor(color);
        if (from.y() == to.y()) {
            m_strips.push_back({true, from.y() - width / 2, width, std::min(from.x(), to.x()),
                                std::max(from.x(), to.x()), color});
        } else {
            m_strips.push_back({false, from.x() - width / 2, width, std::min(from.y(), to.y()),
                                std::max(from.y(), to.y()), color});
        }
        return true;
    }

    // Whether a text of this colour may be drawn before the waiting strips.
    bool commutesWith(QRgb color) const {
        return empty() || (!m_mixed && color == m_color);
    }

    void flush(QPainter& painter) {
        for (const Solid& s : m_solid) {
            painter.fillRect(s.rect, QColor::fromRgba(s.color));
        }
        m_solid.clear();
        if (m_strips.empty()) {
            return;
        }
        std::sort(m_strips.begin(), m_strips.end(), [](const Strip& a, const Strip& b) {
            return std::tie(a.horizontal, a.color, a.at, a.thickness, a.from) <
                   std::tie(b.horizontal, b.color, b.at, b.thickness, b.from);
        });
        Strip current = m_strips.front();
        for (size_t i = 1; i <= m_strips.size(); ++i) {
            if (i < m_strips.size() && current.continuedBy(m_strips[i])) {
                current.to = std::max(current.to, m_strips[i].to);
                continue;
            }
            const QRectF r = current.horizontal
                                 ? QRectF(current.from, current.at, current.to - current.from, current.thickness)
                                 : QRectF(current.at, current.from, current.thickness, current.to - current.from);
            painter.fillRect(r, QColor::fromRgba(current.color));
            if (i < m_strips.size()) {
                current = m_strips[i];
            }
        }
        m_strips.clear();
        m_mixed = false;
    }

private:
    // Where a strip lies across, to 1/1024 of a text unit: the edges that two
    // boxes share come out of different sums and differ in their last bits.
    static double snapped(double v) { return std::round(v * 1024) / 1024; }

    struct Strip {
        Strip(bool horizontal, double at, double thickness, double from, double to, QRgb color)
            : horizontal(horizontal), at(snapped(at)), thickness(snapped(thickness)), from(from), to(to),
              color(color) {}
        bool horizontal;
        double at;  // top of a horizontal strip, left of a vertical one
        double thickness;
        double from, to;  // along the strip
        QRgb color;

        bool continuedBy(const Strip& next) const {
            return next.horizontal == horizontal && next.color == color && next.at == at &&
                   next.thickness == thickness && next.from <= to + 1e-6;
        }
    };
    struct Solid {
        QRectF rect;
        QRgb color;
    };
    bool empty() const { return m_strips.empty() && m_solid.empty(); }

    void noteColor(QRgb color) {
        if (empty()) {
            m_color = color;
            m_mixed = false;
        } else if (color != m_color) {
            m_mixed = true;
        }
    }

    std::vector<Strip> m_strips;
    std::vector<Solid> m_solid;
    QRgb m_color = 0;      // of everything waiting, unless mixed
    bool m_mixed = false;
};

}  // namespace

double deviceDotsPerMm(const QPainter& painter) {
    return painter.device()->logicalDpiY() / 25.4;
}

void paintPage(const Document& document, int page, QPainter& painter, double dotsPerMm) {
    ensureFontSubstitutions();
    // Everything is drawn in text units (kTextUnitsPerMm to the millimetre),
    // where fonts have their reference size, and the painter scales to the device.
    const double u = kTextUnitsPerMm;
    std::vector<std::optional<QFont>> fonts(size_t(document.fonts().size()));
    int currentFont = -1;
    const bool raster = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    RasterBorders borders;

    painter.save();
    painter.scale(dotsPerMm / u, dotsPerMm / u);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const DrawItem& item : document.page(page).items) {
        if (const auto* run = std::get_if<TextRun>(&item)) {
            if (run->text.isEmpty()) {
                continue;
            }
            if (!borders.commutesWith(run->color)) {
                borders.flush(painter);
            }
            if (run->font != currentFont) {
                auto& font = fonts[size_t(run->font)];
                if (!font) {
                    font = toQFont(document.fonts().at(run->font));
                }
                painter.setFont(*font);
                currentFont = run->font;
            }
            // Text takes only the pen's colour: a border's pen of the same colour
            // stays, and a PDF page does not restate the pen around every text.
            if (painter.pen().color().rgba() != run->color || painter.pen().style() == Qt::NoPen) {
                painter.setPen(QColor::fromRgba(run->color));
            }
            const QPointF baseline(run->pos.x() * u, (run->pos.y() + run->ascent) * u);
            if (run->clip) {
                // Cut across only, with room above and below for accents and descenders.
                painter.save();
                painter.setClipRect(QRectF(run->boxLeft * u, (run->pos.y() - run->height) * u,
                                           run->boxWidth * u, 3 * run->height * u),
                                    Qt::IntersectClip);
                drawShapedText(painter, document.fonts().at(run->font), *fonts[size_t(run->font)], baseline,
                               run->text);
                painter.restore();
            } else {
                drawShapedText(painter, document.fonts().at(run->font), *fonts[size_t(run->font)], baseline,
                               run->text);
            }
        } else if (const auto* box = std::get_if<BoxItem>(&item)) {
            const QRectF r(box->rect.left() * u, box->rect.top() * u, box->rect.width() * u,
                           box->rect.height() * u);
            if (qAlpha(box->fill) != 0) {
                borders.flush(painter);
                painter.fillRect(r, QColor::fromRgba(box->fill));
            }
            if (box->penWidth > 0 && qAlpha(box->pen) != 0) {
                if (raster) {
                    borders.addBox(r, box->pen, box->penWidth * u);
                } else {
                    QPen pen(QColor::fromRgba(box->pen), box->penWidth * u);
                    pen.setJoinStyle(Qt::MiterJoin);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r);
                }
            }
        } else if (const auto* line = std::get_if<LineItem>(&item)) {
            if (raster && borders.addLine(line->from * u, line->to * u, line->color, line->width * u)) {
                continue;
            }
            borders.flush(painter);
            QPen pen(QColor::fromRgba(line->color), line->width * u);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(line->from * u, line->to * u);
        } else if (const auto* image = std::get_if<ImageItem>(&item)) {
            borders.flush(painter);
            painter.drawImage(QRectF(image->rect.topLeft() * u, image->rect.size() * u), image->image);
        }
    }
    borders.flush(painter);
    painter.restore();
}

}  // namespace report

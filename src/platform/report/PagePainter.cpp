#include "PagePainter.h"

#include <optional>
#include <vector>

#include <QPaintDevice>
#include <QPainter>

#include "ShapedText.h"

namespace report {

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
    QRgb currentColor = 0;
    bool penIsText = false;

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
            if (run->font != currentFont) {
                auto& font = fonts[size_t(run->font)];
                if (!font) {
                    font = toQFont(document.fonts().at(run->font));
                }
                painter.setFont(*font);
                currentFont = run->font;
            }
            if (!penIsText || run->color != currentColor) {
                painter.setPen(QColor::fromRgba(run->color));
                currentColor = run->color;
                penIsText = true;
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
                painter.fillRect(r, QColor::fromRgba(box->fill));
            }
            if (box->penWidth > 0 && qAlpha(box->pen) != 0) {
                QPen pen(QColor::fromRgba(box->pen), box->penWidth * u);
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                penIsText = false;
            }
        } else if (const auto* line = std::get_if<LineItem>(&item)) {
            QPen pen(QColor::fromRgba(line->color), line->width * u);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(line->from * u, line->to * u);
            penIsText = false;
        } else if (const auto* image = std::get_if<ImageItem>(&item)) {
            painter.drawImage(QRectF(image->rect.topLeft() * u, image->rect.size() * u), image->image);
        }
    }
    painter.restore();
}

}  // namespace report

/*
 * Derives the whole continuous display from the struct's fields on each call, keeping no computed
 * state. Sizes, offsets and the page lookup all go through pageSize(), so they share one rounded
 * page height and agree to the pixel.
 */
#include "PageGeometry.h"

#include <algorithm>
#include <cmath>

namespace report {

int PageGeometry::clampPercentage(int percentage) {
    return std::clamp(percentage, kMinPercentage, kMaxPercentage);
}

double PageGeometry::scale() const {
    // A page without size (no document yet, or broken paper settings) has nothing to fit.
    if (pageMm.width() <= 0 || pageMm.height() <= 0) {
        return clampPercentage(percentage) / 100.0 * dpi / 25.4;
    }
    // At least 1, so that a view smaller than its gaps still gives a positive scale.
    const double available = std::max(1, viewport.width() - 2 * gap);
    const double tall = std::max(1, viewport.height() - 2 * gap);
    switch (zoom) {
        case ZoomSetting::PageWidth:
            return available / pageMm.width();
        case ZoomSetting::WholePage:
            return std::min(available / pageMm.width(), tall / pageMm.height());
        case ZoomSetting::Percentage:
            break;
    }
    return clampPercentage(percentage) / 100.0 * dpi / 25.4;
}

int PageGeometry::shownPercentage() const {
    // Not clamped: a fitting zoom may show a percentage outside the range allowed for a chosen
    // one.
    return int(std::lround(scale() * 25.4 / dpi * 100));
}

QSize PageGeometry::pageSize() const {
    const double s = scale();
    return QSize(int(std::lround(pageMm.width() * s)), int(std::lround(pageMm.height() * s)));
}

QSize PageGeometry::contentSize() const {
    const QSize page = pageSize();
    if (pages <= 0) {
        return QSize(0, 0);
    }
    const int width = page.width() + 2 * gap;
    // The last page gets at least a view's height. With 3 pages of 800, gap 30 and a view of 1000,
    // the height is 1660 + 1000, so scrolling ends at 1660, which is pageOffset(2).
    const int height =
        (pages - 1) * (page.height() + gap) + std::max(viewport.height(), page.height() + 2 * gap);
    return QSize(width, height);
}

int PageGeometry::pageOffset(int page) const {
    return page * (pageSize().height() + gap);
}

int PageGeometry::pageX() const {
    // Centred when the page is narrower than the view.
    return std::max(gap, (viewport.width() - pageSize().width()) / 2);
}

int PageGeometry::pageAt(int scrollY) const {
    if (pages <= 0) {
        return 0;
    }
    // The gap below a page counts as part of it; at least 1 avoids dividing by zero.
    const int step = std::max(1, pageSize().height() + gap);
    return std::clamp(scrollY / step, 0, pages - 1);
}

}  // namespace report

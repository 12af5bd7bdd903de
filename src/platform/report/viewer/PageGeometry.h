#pragma once

#include <QSize>
#include <QSizeF>

namespace report {

enum class ZoomSetting { WholePage, PageWidth, Percentage };

// Where pages stand in the viewer's continuous display: pages of one size one
// below the other, with dead space around each, at the scale the zoom asks
// for. The display is tall enough for every page, the last included, to be
// scrolled to the top of the view.
struct PageGeometry {
    QSizeF pageMm{297, 210};
    int pages = 0;
    QSize viewport;
    double dpi = 96;  // the screen's logical resolution
    ZoomSetting zoom = ZoomSetting::PageWidth;
    int percentage = 100;
    int gap = 30;  // dead space around a page, in pixels

    static constexpr int kMinPercentage = 25;
    static constexpr int kMaxPercentage = 250;
    static int clampPercentage(int percentage);

    // Pixels per millimetre.
    double scale() const;
    // The zoom as a percentage of the paper's size, whatever the zoom setting.
    int shownPercentage() const;
    QSize pageSize() const;
    QSize contentSize() const;
    // The scroll position that shows a page (0-based) at the top of the view.
    int pageOffset(int page) const;
    int pageX() const;
    // The page at a vertical scroll position.
    int pageAt(int scrollY) const;
};

}  // namespace report

#pragma once

#include <cstddef>

#include <QFont>
#include <QString>

namespace report {

// A font as the report describes it: family, size in points and style. Reports
// are drawn in Arial 8 pt unless an item says otherwise.
struct FontStyle {
    QString family = QStringLiteral("Arial");
    double pointSize = 8.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    FontStyle withSize(double points) const;
    FontStyle withBold(bool on = true) const;

    // Told by the cheap fields first: a report's few fonts differ in size or weight far more
    // often than in family, and layout asks for the font of every text it places.
    friend bool operator==(const FontStyle& a, const FontStyle& b) {
        return a.pointSize == b.pointSize && a.bold == b.bold && a.italic == b.italic &&
               a.underline == b.underline && a.family == b.family;
    }
};

size_t qHash(const FontStyle& font, size_t seed = 0) noexcept;

// Makes "Arial" resolve to Liberation Sans where Arial is not installed: its
// glyphs have Arial's advance widths, so measures and line breaks match the
// layouts designed for Arial. Safe to call more than once.
void ensureFontSubstitutions();

// Text is set at a reference size of 16 pixels per point and scaled to the
// device. Font engines round pixel sizes to whole pixels (8 pt on a 96 dpi
// screen would become 11 px instead of 10.67), which at screen sizes makes text
// visibly wider than measured; at the reference size the rounding is exact for
// sizes in sixteenths of a point, so layout and every device use the same
// glyph advances.
inline constexpr double kTextUnitsPerPoint = 16;
inline constexpr double kTextUnitsPerMm = kTextUnitsPerPoint * 72 / 25.4;

// The QFont for a style at the reference size, hinting off.
QFont toQFont(const FontStyle& style);

}  // namespace report

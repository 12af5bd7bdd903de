/*
 * Derives font styles, hashes them and builds their QFonts at the reference size, with a
 * substitute for Arial where it is missing.
 */
#include "Fonts.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHashFunctions>
#include <QStringList>

namespace report {

FontStyle FontStyle::withSize(double points) const {
    FontStyle copy = *this;
    copy.pointSize = points;
    return copy;
}

FontStyle FontStyle::withBold(bool on) const {
    FontStyle copy = *this;
    copy.bold = on;
    return copy;
}

size_t qHash(const FontStyle& font, size_t seed) noexcept {
    // Covers the same fields as operator==, so equal styles hash alike.
    return qHashMulti(seed, font.family, font.pointSize, font.bold, font.italic, font.underline);
}

void ensureFontSubstitutions() {
    // Once, whichever thread paints first (PDF parts are painted on several).
    [[maybe_unused]] static const bool done = [] {
        const QStringList families = QFontDatabase::families();
        // Nothing is registered when Arial is present or when Liberation Sans is missing too.
        if (!families.contains(QStringLiteral("Arial"), Qt::CaseInsensitive) &&
            families.contains(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive)) {
            QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        }
        return true;
    }();
}

QFont toQFont(const FontStyle& style) {
    QFont font(style.family);
    // 8 pt becomes 128 pixels, and 10.1 pt gives 161.6, rounded to 162. The minimum of 1 is there
    // because QFont does not accept a pixel size of zero.
    font.setPixelSize(std::max(1, qRound(style.pointSize * kTextUnitsPerPoint)));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

}  // namespace report

#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include "report/Fonts.h"

namespace report {

// Text measures in millimetres, taken at the reference text size (see
// kTextUnitsPerPoint) so that they do not depend on any device; layout uses
// them to place every text run, and every device draws the runs where layout
// put them, with the same advances.
class TextMeasure {
public:
    struct LineMetrics {
        double ascent = 0;
        double descent = 0;
        double height = 0;  // distance from one line to the next
    };

    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    const LineMetrics& line(const FontStyle& font);
    double width(const FontStyle& font, const QString& text);
    // Most cells hold one line that fits: its width when the text is one line no wider than
    // width (no line break, no blank at either end), measured whole; then it needs no wrapping.
    std::optional<double> fitsWhole(const FontStyle& font, const QString& text, double width);
    // Breaks text into lines no wider than width: at blanks where possible; a
    // word alone wider than the line after its commas (a list of codes), and
    // inside a piece only where the piece alone is wider; line breaks in the text
    // are kept, and so are blanks, except at the end of a line and where it wraps.
    // An empty text gives no lines. With maxLines, wrapping stops once there are more
    // lines than that: the lines before are the same, the rest is never measured.
    QStringList wrap(const FontStyle& font, const QString& text, double width, qsizetype maxLines = 0);

private:
    struct Entry;
    Entry& entry(const FontStyle& font);

    // A layout's handful of fonts, looked for in place.
    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry* m_last = nullptr;
};

}  // namespace report

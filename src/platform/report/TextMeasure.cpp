#include "TextMeasure.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <tuple>

#include <QMutex>

namespace report {

namespace {
constexpr double kMmPerUnit = 1 / kTextUnitsPerMm;
constexpr int kWidthCacheLimit = 20000;

// "9501,9502,95010" as "9501,", "9502,", "95010": where a word may wrap.
QStringList splitAfterCommas(const QString& word) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] == QLatin1Char(',')) {
            parts << word.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    if (start < word.size()) {
        parts << word.mid(start);
    }
    return parts;
}

// Qt sums a text's advances in 26.6 fixed point, which a text of some hundred thousand
// characters overflows (its width comes out negative, so it "fits" any cell): a long text is
// measured in pieces, never cut inside a surrogate pair.
constexpr qsizetype kMeasuredWhole = 1024;

double advance(const QFontMetricsF& metrics, const QString& text) {
    if (text.size() <= kMeasuredWhole) {
        return metrics.horizontalAdvance(text);
    }
    double sum = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = std::min(kMeasuredWhole, text.size() - i);
        if (i + n < text.size() && text.at(i + n - 1).isHighSurrogate()) {
            --n;
        }
        sum += metrics.horizontalAdvance(QStringView(text).mid(i, n).toString());
        i += n;
    }
    return sum;
}

bool isDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// What a font measures the same in every layout: its line metrics, and its digits' advances
// and kerning. Learnt once per process (shaping them is most of a small report's layout), shared
// by every layout on any thread.
struct FontFacts {
    explicit FontFacts(const FontStyle& style) {
        const QFontMetricsF metrics(toQFont(style));
        line.ascent = metrics.ascent() * kMmPerUnit;
        line.descent = metrics.descent() * kMmPerUnit;
        line.height = metrics.lineSpacing() * kMmPerUnit;
        digitsPairwise = learnDigits(metrics);
    }

    // A number's width from its digits' advances and the kerning of each two side by side, as
    // shaping gives it to the last bit, without shaping it (a large day's sequence numbers and ear
    // tags are nearly all its distinct texts); false where the font's digits do not measure so.
    bool numberWidth(const QString& digits, double* width) const {
        if (!digitsPairwise) {
            return false;
        }
        double sum = 0;
        for (qsizetype i = 0; i < digits.size(); ++i) {
            const int d = digits.at(i).unicode() - u'0';
            sum += digitAdvance[d];
            if (i + 1 < digits.size()) {
                sum += digitKerning[d][digits.at(i + 1).unicode() - u'0'];
            }
        }
        *width = sum;
        return true;
    }

    TextMeasure::LineMetrics line;

private:
    static double shaped(const QFontMetricsF& metrics, std::initializer_list<int> digits) {
        QString text;
        for (int d : digits) {
            text += QChar(u'0' + d);
        }
        return metrics.horizontalAdvance(text);
    }

    // True where every run of three digits that kerns measures as its pairs do.
    bool learnDigits(const QFontMetricsF& metrics) {
        for (int a = 0; a < 10; ++a) {
            digitAdvance[a] = shaped(metrics, {a});
        }
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                digitKerning[a][b] = shaped(metrics, {a, b}) - digitAdvance[a] - digitAdvance[b];
            }
        }
        // Kerning that looked past a pair would show in the runs of three around a kerned pair.
        for (int a = 0; a < 10; ++a) {
            for (int b = 0; b < 10; ++b) {
                if (digitKerning[a][b] == 0) {
                    continue;
                }
                for (int c = 0; c < 10; ++c) {
                    for (const auto& [x, y, z] : {std::tuple{a, b, c}, std::tuple{c, a, b}}) {
                        if (shaped(metrics, {x, y, z}) != digitAdvance[x] + digitAdvance[y] + digitAdvance[z] +
                                                              digitKerning[x][y] + digitKerning[y][z]) {
                            return false;
                        }
                    }
                }
            }
        }
        return true;
    }

    bool digitsPairwise = false;
    double digitAdvance[10] = {};
    double digitKerning[10][10] = {};
};

std::shared_ptr<const FontFacts> factsOf(const FontStyle& style) {
    static QMutex mutex;
    static QHash<FontStyle, std::shared_ptr<const FontFacts>> known;
    const QMutexLocker lock(&mutex);
    std::shared_ptr<const FontFacts>& facts = known[style];
    if (!facts) {
        facts = std::make_shared<const FontFacts>(style);
    }
    return facts;
}
}  // namespace

struct TextMeasure::Entry {
    explicit Entry(const FontStyle& style) : style(style), metrics(toQFont(style)), facts(factsOf(style)) {}

    FontStyle style;
    QFontMetricsF metrics;
    std::shared_ptr<const FontFacts> facts;
    QHash<QString, double> widths;
};

TextMeasure::TextMeasure() {
    ensureFontSubstitutions();
}

TextMeasure::~TextMeasure() = default;

TextMeasure::Entry& TextMeasure::entry(const FontStyle& font) {
    if (m_last && m_last->style == font) {
        return *m_last;
    }
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const std::unique_ptr<Entry>& e) { return e->style == font; });
    m_last = it != m_entries.end() ? it->get() : m_entries.emplace_back(std::make_unique<Entry>(font)).get();
    return *m_last;
}

const TextMeasure::LineMetrics& TextMeasure::line(const FontStyle& font) {
    return entry(font).facts->line;
}

double TextMeasure::width(const FontStyle& font, const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    Entry& e = entry(font);
    if (double number = 0; text.size() <= kMeasuredWhole && isDigits(text) && e.facts->numberWidth(text, &number)) {
        return number * kMmPerUnit;
    }
    const auto it = e.widths.constFind(text);
    if (it != e.widths.constEnd()) {
        return *it;
    }
    if (e.widths.size() > kWidthCacheLimit) {
        e.widths.clear();
    }
    const double w = advance(e.metrics, text) * kMmPerUnit;
    e.widths.insert(text, w);
    return w;
}

std::optional<double> TextMeasure::fitsWhole(const FontStyle& font, const QString& text, double width) {
    // A blank at either end is left to wrapping, which keeps or drops it.
    if (text.isEmpty() || text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        return std::nullopt;
    }
    const double w = this->width(font, text);
    return w <= width ? std::optional<double>(w) : std::nullopt;
}

QStringList TextMeasure::wrap(const FontStyle& font, const QString& text, double width, qsizetype maxLines) {
    const auto enough = [&](const QStringList& lines) { return maxLines > 0 && lines.size() > maxLines; };
    QStringList lines;
    if (text.isEmpty()) {
        return lines;
    }
    if (fitsWhole(font, text, width)) {
        return QStringList{text};
    }
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    const double space = this->width(font, QStringLiteral(" "));
    for (const QString& paragraph : paragraphs) {
        if (enough(lines)) {
            break;
        }
        if (paragraph.count(QLatin1Char(' ')) == paragraph.size()) {
            lines << QString();
            continue;
        }
        // Words with the blanks typed before them: a line keeps them as typed,
        // except where it wraps (a wrapped line starts at its word).
        const qsizetype firstLine = lines.size();
        QString current;
        double currentWidth = 0;
        bool open = false;
        for (qsizetype i = 0; i < paragraph.size() && !enough(lines);) {
            qsizetype start = i;
            while (start < paragraph.size() && paragraph[start] == QLatin1Char(' ')) {
                ++start;
            }
            qsizetype end = start;
            while (end < paragraph.size() && paragraph[end] != QLatin1Char(' ')) {
                ++end;
            }
            if (start == end) {
                break;  // blanks after the last word
            }
            const QString word = paragraph.mid(start, end - start);
            const qsizetype blanks = start - i;
            i = end;
            const double w = this->width(font, word);
            if (open && currentWidth + double(blanks) * space + w <= width) {
                current += QString(blanks, QLatin1Char(' ')) + word;
                currentWidth += double(blanks) * space + w;
                continue;
            }
            if (open) {
                lines << current;
                current.clear();
                currentWidth = 0;
            }
            open = true;
            const QString lead = lines.size() == firstLine ? QString(blanks, QLatin1Char(' ')) : QString();
            const double leadWidth = double(lead.size()) * space;
            if (leadWidth + w <= width) {
                current = lead + word;
                currentWidth = leadWidth + w;
                continue;
            }
            // A word wider than the line (a list of codes): cut it after its commas,
            // and inside a piece only where the piece alone is wider than the line.
            QString piece;
            for (const QString& part : splitAfterCommas(lead + word)) {
                if (this->width(font, piece + part) <= width) {
                    piece += part;
                    continue;
                }
                if (!piece.isEmpty()) {
                    lines << piece;
                    piece.clear();
                }
                for (const QChar c : part) {
                    const QString longer = piece + c;
                    if (!piece.isEmpty() && this->width(font, longer) > width) {
                        lines << piece;
                        piece = QString(c);
                    } else {
                        piece = longer;
                    }
                }
            }
            current = piece;
            currentWidth = this->width(font, piece);
        }
        lines << current;
    }
    return lines;
}

}  // namespace report

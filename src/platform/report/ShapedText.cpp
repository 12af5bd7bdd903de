#include "ShapedText.h"

#include <memory>
#include <optional>

#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

namespace report {

namespace {

// The cache keeps, for each font, two generations of this many texts: when the
// newer is full it becomes the older and the oldest is let go, so that a day of
// many thousands of distinct codes does not grow it without end, while the
// captions and codes that come on every page, found again in the older, move
// back to the newer.
constexpr qsizetype kShapedLimit = 2000;
constexpr qreal kPdfTabStop = 1000;
// For threads that paint a part of a document while others paint the rest: the texts that
// come again there (captions, headings) are a few hundred, and each thread's heap holds on to
// what a larger cache took (on the large demo day no more processor time than the full one).
constexpr qsizetype kFewShapedTexts = 250;

// One line, laid out as drawText lays out a string: left to right, no wrapping.
// Its glyph runs, from the start of the baseline, are kept for PDF (files and
// the printer), which takes them as they are and names each glyph's character
// from the font; its layout for other devices: on screen it places glyphs on
// the pixel grid exactly as drawText does.
struct Shaped {
    Shaped(const QString& text, const QFont& font) : layout(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        // Where drawText on a PDF page puts a tab's stops (Qt's 80 pixels at 1200 dpi, in text units).
        option.setTabStopDistance(kPdfTabStop);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        ascent = line.ascent();
    }

    // Taken from the layout when first asked for: a screen never needs them.
    const QList<QGlyphRun>& glyphRuns() const {
        if (!runs) {
            runs.emplace();
            for (QGlyphRun run : layout.glyphRuns()) {
                QList<QPointF> positions = run.positions();
                for (QPointF& p : positions) {
                    p.ry() -= ascent;
                }
                run.setPositions(positions);
                runs->push_back(std::move(run));
            }
        }
        return *runs;
    }

    QTextLayout layout;
    qreal ascent = 0;

private:
    mutable std::optional<QList<QGlyphRun>> runs;
};

// The texts of one font, in two generations.
struct FontTexts {
    using Texts = QHash<QString, std::shared_ptr<const Shaped>>;
    Texts newer;
    Texts older;

    const Shaped& find(const QString& text, const QFont& font, qsizetype limit) {
        if (auto it = newer.constFind(text); it != newer.constEnd()) {
            return **it;
        }
        std::shared_ptr<const Shaped> shaped;
        if (auto it = older.constFind(text); it != older.constEnd()) {
            shaped = *it;
        } else {
            shaped = std::make_shared<const Shaped>(text, font);
        }
        if (newer.size() >= limit) {
            older = std::move(newer);
            newer = Texts();
        }
        return **newer.insert(text, std::move(shaped));
    }
};

// Texts by font; a page draws run after run in one font, so the last font's
// texts are at hand without hashing its style again.
struct Cache {
    bool on = true;
    qsizetype limit = kShapedLimit;
    QHash<FontStyle, std::shared_ptr<FontTexts>> fonts;
    FontStyle lastStyle;
    FontTexts* last = nullptr;

    FontTexts& texts(const FontStyle& style) {
        if (last == nullptr || !(style == lastStyle)) {
            std::shared_ptr<FontTexts>& slot = fonts[style];
            if (!slot) {
                slot = std::make_shared<FontTexts>();
            }
            last = slot.get();
            lastStyle = style;
        }
        return *last;
    }

    void clear() {
        fonts.clear();
        last = nullptr;
    }
};

Cache& threadCache() {
    thread_local Cache c;
    return c;
}

bool keepsShaping(const QString& text) {
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            return false;
        }
    }
    return true;
}

}  // namespace

void drawShapedText(QPainter& painter, const FontStyle& style, const QFont& font, const QPointF& baseline,
                    const QString& text) {
    Cache& cache = threadCache();
    if (!cache.on || !keepsShaping(text) || style.underline) {
        painter.drawText(baseline, text);
        return;
    }
    const Shaped& shaped = cache.texts(style).find(text, font, cache.limit);
    if (painter.paintEngine()->type() == QPaintEngine::Pdf) {
        for (const QGlyphRun& run : shaped.glyphRuns()) {
            painter.drawGlyphRun(baseline, run);
        }
        return;
    }
    shaped.layout.draw(&painter, QPointF(baseline.x(), baseline.y() - shaped.ascent));
}

QList<QGlyphRun> shapeGlyphRuns(const QFont& font, const QString& text) {
    if (keepsShaping(text)) {
        return Shaped(text, font).glyphRuns();
    }
    QString oneLine = text;
    for (QChar& c : oneLine) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return Shaped(oneLine, font).glyphRuns();
}

void setKeepShapedTexts(bool on) {
    Cache& c = threadCache();
    c.on = on;
    c.clear();
}

void keepFewerShapedTexts() {
    threadCache().limit = kFewShapedTexts;
}

}  // namespace report

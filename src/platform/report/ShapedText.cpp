#include "ShapedText.h"

#include <memory>

#include <QHash>
#include <QPainter>
#include <QSet>
#include <QTextLayout>

namespace report {

namespace {

// Beyond these a cache starts again: a day of many thousands of distinct codes
// must not grow without end.
constexpr qsizetype kShapedLimit = 8000;
constexpr qsizetype kSeenLimit = 100000;

struct Key {
    FontStyle style;
    QString text;
    friend bool operator==(const Key&, const Key&) = default;
};

size_t qHash(const Key& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.style, key.text);
}

// One line, laid out as drawText lays out a string: left to right, no wrapping,
// the shaped glyphs kept for every later drawing.
struct Shaped {
    Shaped(const QString& text, const QFont& font) : layout(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        ascent = line.ascent();
    }
    QTextLayout layout;
    qreal ascent = 0;
};

struct Cache {
    bool on = true;
    QSet<Key> seen;
    QHash<Key, std::shared_ptr<Shaped>> shaped;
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
    Key key{style, text};
    if (const auto it = cache.shaped.constFind(key); it != cache.shaped.constEnd()) {
        const Shaped& s = **it;
        s.layout.draw(&painter, QPointF(baseline.x(), baseline.y() - s.ascent));
        return;
    }
    if (!cache.on || !keepsShaping(text) || style.underline) {
        painter.drawText(baseline, text);
        return;
    }
    if (!cache.seen.contains(key)) {
        if (cache.seen.size() >= kSeenLimit) {
            cache.seen.clear();
        }
        cache.seen.insert(std::move(key));
        painter.drawText(baseline, text);
        return;
    }
    if (cache.shaped.size() >= kShapedLimit) {
        cache.shaped.clear();
    }
    auto shaped = std::make_shared<Shaped>(text, font);
    shaped->layout.draw(&painter, QPointF(baseline.x(), baseline.y() - shaped->ascent));
    cache.shaped.insert(std::move(key), std::move(shaped));
}

void setKeepShapedTexts(bool on) {
    Cache& c = threadCache();
    c.on = on;
    c.seen.clear();
    c.shaped.clear();
}

}  // namespace report

#include "ShapedText.h"

#include <memory>

#include <QHash>
#include <QPainter>
#include <QTextLayout>

namespace report {

namespace {

// Beyond this the cache starts again: a day of many thousands of distinct codes
// must not grow without end.
constexpr qsizetype kShapedLimit = 2000;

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
    if (!cache.on || !keepsShaping(text) || style.underline) {
        painter.drawText(baseline, text);
        return;
    }
    Key key{style, text};
    auto it = cache.shaped.find(key);
    if (it == cache.shaped.end()) {
        if (cache.shaped.size() >= kShapedLimit) {
            cache.shaped.clear();
        }
        it = cache.shaped.insert(std::move(key), std::make_shared<Shaped>(text, font));
    }
    const Shaped& s = **it;
    s.layout.draw(&painter, QPointF(baseline.x(), baseline.y() - s.ascent));
}

void setKeepShapedTexts(bool on) {
    Cache& c = threadCache();
    c.on = on;
    c.shaped.clear();
}

}  // namespace report

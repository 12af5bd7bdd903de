/*
 * Finds text on a laid-out page that collides or leaves its box, and words each finding as a
 * message. Each page is handled alone in two passes: the first measures its runs, keeps their ink
 * rectangles and reports those outside their boxes, the second compares the rectangles pairwise. A
 * page's box faults therefore come before its overlaps, and one run can appear in both.
 */
#include "PageCheck.h"

#include <algorithm>

#include "Document.h"
#include "TextMeasure.h"

namespace report {

namespace {

constexpr double kTolerance = 0.01;  // millimetres

struct Ink {
    const TextRun* run;
    QRectF rect;
};

// The run's text without the blanks at its end, which draw nothing.
QString drawn(const QString& text) {
    qsizetype end = text.size();
    // Blanks at the start stay, since they shift the visible text and count in its width.
    while (end > 0 && text[end - 1].isSpace()) {
        --end;
    }
    return text.left(end);
}

// Spans 0–10 and 9.995–20 are apart, as 10 <= 10.005; starting at 9.98, the second would overlap.
bool apart(double a0, double a1, double b0, double b1) {
    return a1 <= b0 + kTolerance || b1 <= a0 + kTolerance;
}

}  // namespace

std::vector<PageFault> checkPages(const Document& document) {
    TextMeasure measure;
    std::vector<PageFault> faults;
    for (int page = 0; page < document.pageCount(); ++page) {
        std::vector<Ink> inks;
        for (const TextRun* run : document.texts(page)) {
            const QString text = drawn(run->text);
            if (text.trimmed().isEmpty()) {
                continue;
            }
            const double width = measure.width(document.fonts().at(run->font), text);
            const QRectF ink(run->pos.x(), run->pos.y(), width, run->height);
            inks.push_back({run, ink});
            const double boxRight = double(run->boxLeft) + double(run->boxWidth);
            // Both edges are tested, because a run can also stick out on the left.
            if (ink.left() < run->boxLeft - kTolerance || ink.right() > boxRight + kTolerance) {
                faults.push_back({PageFault::Kind::OutOfBox, page, run->text, QString(), ink,
                                  QRectF(run->boxLeft, run->pos.y(), run->boxWidth, run->height)});
            }
        }
        // Top to bottom: a run meets only those that start above its bottom.
        std::sort(inks.begin(), inks.end(), [](const Ink& a, const Ink& b) { return a.rect.top() < b.rect.top(); });
        for (size_t i = 0; i < inks.size(); ++i) {
            const QRectF& a = inks[i].rect;
            // Sorting by top lets the scan stop at the first run starting too low: all later ones
            // start no higher.
            for (size_t j = i + 1; j < inks.size() && inks[j].rect.top() < a.bottom() - kTolerance; ++j) {
                const QRectF& b = inks[j].rect;
                if (!apart(a.left(), a.right(), b.left(), b.right())) {
                    faults.push_back({PageFault::Kind::Overlap, page, inks[i].run->text, inks[j].run->text, a, b});
                }
            }
        }
    }
    return faults;
}

QString describe(const PageFault& fault) {
    const QString where = QStringLiteral("(%1, %2) mm")
                              .arg(fault.ink.left(), 0, 'f', 1)
                              .arg(fault.ink.top(), 0, 'f', 1);
    if (fault.kind == PageFault::Kind::Overlap) {
        // The three strings go in with one call, so a "%3" inside a run's text is not taken for a
        // placeholder.
        return QStringLiteral("página %1: '%2' sobre '%3' em %4")
            .arg(fault.page + 1)
            .arg(fault.text, fault.other, where);
    }
    return QStringLiteral("página %1: '%2' (%3 mm) fora da sua caixa (%4 mm) em %5")
        .arg(fault.page + 1)
        .arg(fault.text)
        .arg(fault.ink.width(), 0, 'f', 1)
        .arg(fault.box.width(), 0, 'f', 1)
        .arg(where);
}

}  // namespace report

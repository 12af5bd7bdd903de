#pragma once

#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>

#include "report/Fonts.h"

class QPainter;

namespace report {

// Draws a text as QPainter::drawText does, with the painter's pen, at the same
// glyphs and positions, keeping the shaping of texts that come again: a report
// repeats its captions, codes and totals on every page, and shaping them anew
// (HarfBuzz) was a quarter of painting. A text is shaped when first drawn and
// kept; the cache starts again after some thousands of texts, so that a day of
// many distinct codes does not grow it without end. Tabs, line breaks and
// underlined text are left to drawText. One cache per thread.
void drawShapedText(QPainter& painter, const FontStyle& style, const QFont& font, const QPointF& baseline,
                    const QString& text);

// The glyph runs drawShapedText draws a text with in a PDF, from the start of its
// baseline, shaped now and not kept (for writers that keep what they make of them).
// Line breaks in the text are taken as blanks (one line is drawn); tabs go to the
// stops drawText has on a PDF page.
QList<QGlyphRun> shapeGlyphRuns(const QFont& font, const QString& text);

// The calling thread keeps fewer texts: for threads that each paint a part of a
// document at once, so that together they hold less than one would alone.
void keepFewerShapedTexts();

// Off: every text is shaped as it is drawn, as drawText does (to compare pages
// drawn both ways). On by default; the setting is the calling thread's.
void setKeepShapedTexts(bool on);

}  // namespace report

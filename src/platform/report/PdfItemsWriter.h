#pragma once

#include <functional>

#include "report/Document.h"
#include "report/PdfExport.h"

class QPDF;

namespace report {

// Writes a document's pages into an empty qpdf document straight from its
// drawing items, without a paint engine: each text as one string of glyphs
// (placed by the font's widths, with a move only where shaping moved a glyph
// elsewhere), boxes and lines as single operators, colours and line widths
// stated when they change. Fonts are embedded once as subsets (HarfBuzz) of the
// glyphs the whole document draws, kept under their own glyph numbers (CIDs),
// with their widths and the text of each glyph; a glyph of a font without
// TrueType outlines is drawn as its outline. Pictures are stored once, losslessly.
// Pages are made on up to four threads and compressed at a level of their own; the
// same document gives the same bytes whatever the threads.
// The catalog gets the XMP packet and, archival, the sRGB output intent; the
// Info dictionary the title and creator. progress hears, on the calling thread,
// of the pages as they are made. Throws std::runtime_error when it cannot.
void writeItemPages(const Document& document, const PdfMetadata& metadata, QPDF& pdf,
                    const std::function<void(int page)>& progress = {});

}  // namespace report

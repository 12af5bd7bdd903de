#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>

#include "report/Document.h"

class QIODevice;

namespace report {

// How a PDF's pages are written: by Qt's PDF paint engine (the painter's calls,
// a glyph at a time; archives written before the drawing-items writer), or from
// the document's drawing items (PdfItemsWriter). A page's content differs
// between the two, so an archive's pages are made again by the writer that
// wrote it.
enum class PdfPageWriter { PaintEngine, DrawingItems };

// What a PDF says about itself besides its pages, in its XMP metadata (what
// `pdfinfo -meta` prints): the title (also in the Info dictionary, as is the
// creator), the creation time, and the producer's own fields, name and value in
// order, under the namespace it names.
struct PdfMetadata {
    QString title;  // empty: the document's title
    QString creator;
    QDateTime created;
    QString fieldNamespace;                     // a URI
    QString fieldPrefix;                        // its XML prefix
    QList<std::pair<QString, QString>> fields;  // names are XML names
    // PDF/A-1b: fonts embedded whole, an output intent, and the XMP naming the
    // conformance (the Info dictionary is matched to it by finishPdf).
    bool archival = false;
    PdfPageWriter pageWriter = PdfPageWriter::DrawingItems;
};

// The producer both the Info dictionary and the XMP of an archival PDF name.
QString pdfProducer(PdfPageWriter writer);

// The characters a document's texts show, font by font in the order of its font
// table, each font's in code order.
using DocumentCharacters = std::vector<std::vector<char32_t>>;
DocumentCharacters documentCharacters(const Document& document);

// The pages one writer paints when several paint a document at once, each a PDF
// of its own that finishPdf joins.
struct PdfPart {
    int first = 0;
    int end = -1;  // past its last page; -1: the document's end
    // When given, the part starts with a page showing these characters, font by
    // font. Fonts are embedded as subsets whose glyphs are numbered in the order
    // they are first drawn: parts that all start with this page embed the same
    // fonts, byte for byte, and the joined file keeps one of each. The joining
    // leaves the page out.
    const DocumentCharacters* glyphPage = nullptr;
    // Hears of each of the part's pages before it is written.
    std::function<void(int page)> progress;
};

// Writes a document as PDF: one PDF page per page at the document's paper
// size, text as real text (searchable, fonts embedded as subsets), pictures
// compressed and stored once however many pages show them.
// Returns false when the file cannot be written.
bool exportPdf(const Document& document, const QString& fileName);
// Of the part's pages only.
bool exportPdf(const Document& document, QIODevice* device, const PdfPart& part = {});

// The same PDF with that metadata, of the part's pages.
bool exportPdf(const Document& document, QIODevice* device, const PdfMetadata& metadata,
               const PdfPart& part = {});
// The XMP packet written for the metadata.
QByteArray xmpPacket(const PdfMetadata& metadata, const QString& documentTitle);

}  // namespace report

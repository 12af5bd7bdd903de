#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include "report/Document.h"
#include "report/PdfExport.h"

class QIODevice;

namespace report {

class PdfSigner;

// Paints a part of a document's pages as a PDF of its own (exportPdf); may be
// called from several threads at once.
using PaintPdfPart = std::function<bool(QIODevice* out, const PdfPart& part)>;

// Writes the document's PDF to out: paint writes the pages to temporary files
// without a name (see core::UnnamedTemporaryFile), which are then finished as
// objects through qpdf rather than drawn again. A large document is painted in
// parts, one writer per core (writers, when above 0, sets their number), and
// joined into one file that keeps each font and picture once; a small one has a
// single writer. The document's outline becomes the PDF's bookmarks (one per
// entry, leading to the top of its first page, shown when the file opens), and,
// for an archival PDF, the Info dictionary states the same creation time and
// producer as the XMP. progress hears, on the calling thread, of the pages as
// they are painted. The finished file streams to out as it is written. False
// (why in error) when the pages cannot be painted or read, or out cannot be
// written; out may then hold part of the file, so callers write to a QSaveFile
// or a buffer. With a signer, the finished file is signed (see PdfSigner) at the
// metadata's creation time before any of it reaches out.
bool finishPdf(const PaintPdfPart& paint, const Document& document, const PdfMetadata& metadata,
               QIODevice* out, QString* error, const std::function<void(int page)>& progress = {},
               int writers = 0, const PdfSigner* signer = nullptr);

// The same for pages written straight from the document's drawing items
// (writeItemPages) instead of painted: no parts to join, no temporary files.
bool finishItemsPdf(const Document& document, const PdfMetadata& metadata, QIODevice* out, QString* error,
                    const std::function<void(int page)>& progress = {}, const PdfSigner* signer = nullptr);

// The number of writers finishPdf paints a document of so many pages with.
int pdfWriters(int pages);

// The XMP metadata packet of a PDF file; empty when it has none. False (why in
// error) when the file cannot be read as PDF.
bool readPdfXmp(const QString& fileName, QByteArray* xmp, QString* error);

}  // namespace report

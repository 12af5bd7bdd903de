#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include "report/Document.h"
#include "report/PdfExport.h"

class QIODevice;

namespace report {

// Writes the document's PDF to out: paint writes the pages (exportPdf) to a
// temporary file, which is then finished as objects through qpdf rather than
// drawn again: the document's outline becomes the PDF's bookmarks (one per
// entry, leading to the top of its first page, shown when the file opens), and,
// for an archival PDF, the Info dictionary states the same creation time and
// producer as the XMP. The finished file streams to out as it is written. False
// (why in error) when the pages cannot be painted or read, or out cannot be
// written; out may then hold part of the file, so callers write to a QSaveFile
// or a buffer.
bool finishPdf(const std::function<bool(QIODevice* pages)>& paint, const Document& document,
               const PdfMetadata& metadata, QIODevice* out, QString* error);

// The XMP metadata packet of a PDF file; empty when it has none. False (why in
// error) when the file cannot be read as PDF.
bool readPdfXmp(const QString& fileName, QByteArray* xmp, QString* error);

}  // namespace report

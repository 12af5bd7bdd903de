#pragma once

#include <QByteArray>
#include <QString>

#include "report/Document.h"
#include "report/PdfExport.h"

class QIODevice;

namespace report {

// Finishes a PDF that exportPdf wrote, editing it as objects through qpdf
// rather than drawing it again: the document's outline becomes the PDF's
// bookmarks (one per entry, leading to the top of its first page, shown when
// the file opens), and, for an archival PDF, the Info dictionary states the
// same creation time and producer as the XMP. False (why in error) when the
// PDF cannot be read or out cannot be written.
bool finishPdf(const QByteArray& pdf, const Document& document, const PdfMetadata& metadata, QIODevice* out,
               QString* error);

// The XMP metadata packet of a PDF file; empty when it has none. False (why in
// error) when the file cannot be read as PDF.
bool readPdfXmp(const QString& fileName, QByteArray* xmp, QString* error);

}  // namespace report

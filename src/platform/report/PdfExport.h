#pragma once

#include <functional>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>

#include "report/Document.h"

class QIODevice;

namespace report {

// Writes a document as PDF: one PDF page per page at the document's paper
// size, text as real text (searchable, fonts embedded as subsets), pictures
// compressed and stored once however many pages show them.
// Returns false when the file cannot be written.
bool exportPdf(const Document& document, const QString& fileName);
bool exportPdf(const Document& document, QIODevice* device);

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
};

// The producer both the Info dictionary and the XMP of an archival PDF name.
QString pdfProducer();

// The same PDF with that metadata; progress, when given, hears of each page before it is written.
bool exportPdf(const Document& document, QIODevice* device, const PdfMetadata& metadata,
               const std::function<void(int page)>& progress = {});
// The XMP packet written for the metadata.
QByteArray xmpPacket(const PdfMetadata& metadata, const QString& documentTitle);

}  // namespace report

#pragma once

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

}  // namespace report

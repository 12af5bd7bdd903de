#pragma once

#include <functional>

#include "report/Document.h"

class QPrinter;

namespace report {

// Prints a document on a printer set up by the caller (usually through the
// print dialog): the printer's page range (all pages when none is chosen) and
// copies, collated or not. The printer's paper is set to the document's.
// progress, when given, hears of each page before it is printed.
// Returns false when printing could not start.
bool printDocument(const Document& document, QPrinter& printer,
                   const std::function<void(int page)>& progress = {});

}  // namespace report

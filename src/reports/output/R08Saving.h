#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "R08Archive.h"
#include "R08Generation.h"

class QIODevice;
namespace report {
class Document;
class PdfSigner;
}

namespace r08 {

// The formats a laid-out report R08 is saved in.
enum class Format { Pdf, Workbook, Csv };

// "pdf", "xlsx", "csv".
QString suffix(Format format);
// The format a word names ("pdf", "xlsx", "csv", any letter case); none for another.
std::optional<Format> formatNamed(const QString& word);
// The format a file name's suffix names; none for another suffix.
std::optional<Format> formatOfFile(const QString& fileName);
// Every format with its file-dialog filter, the one proposed first.
QList<std::pair<Format, QString>> formatFilters();

// Saves a generation's result (its pages, what it read, its identification): the
// one routine behind the preview's save and r08-report. Every format carries the
// same identification (the PDF in its metadata, the workbook on its "Parâmetros"
// sheet). creator names the program. False (why in error) when out cannot be
// written; nothing here reads the database or lays the report out again.
// With a signer, a PDF is signed with it (other formats are not signed).
bool save(Format format, const Result& result, const QString& creator, QIODevice& out, QString* error,
          const std::function<void(int page)>& progress = {}, const report::PdfSigner* signer = nullptr);
// The same into a file, written aside and named once complete.
bool saveFile(Format format, const Result& result, const QString& creator, const QString& fileName,
              QString* error, const std::function<void(int page)>& progress = {},
              const report::PdfSigner* signer = nullptr);

// The writers, each in a file of its own. A PDF's pages are written from the drawing
// items unless pageWriter says otherwise (to make an older archive's pages again).
bool writePdf(const report::Document& document, const Identification& id, const QString& creator,
              QIODevice& out, QString* error, const std::function<void(int page)>& progress = {},
              const report::PdfSigner* signer = nullptr,
              report::PdfPageWriter pageWriter = report::PdfPageWriter::DrawingItems);
bool writeWorkbook(const R08Record& record, const Identification& id, const QString& creator, QIODevice& out,
                   QString* error);
bool writeCsv(const R08Record& record, const Identification& id, QIODevice& out, QString* error);

}  // namespace r08

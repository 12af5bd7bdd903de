#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "R08Archive.h"

class QIODevice;
class TF_RMapeamentoCamaraResfriamentoV7;
namespace report {
class Document;
}

namespace r08 {

// The formats a laid-out report R08 is saved in.
enum class Format { Pdf, Workbook, Csv };

// "pdf", "xlsx", "csv".
QString suffix(Format format);
// The format a file name's suffix (or a --formato word) names; none for another.
std::optional<Format> formatNamed(const QString& suffixOrWord);

// Saves the report the window has just laid out (document) with what it read
// while doing so: the one routine behind the preview's save and r08-report.
// Every format carries the same identification (the PDF in its metadata, the
// workbook on its "Parâmetros" sheet). creator names the program. False (why in
// error) when out cannot be written; nothing here reads the database or lays the
// report out again.
bool save(Format format, const TF_RMapeamentoCamaraResfriamentoV7& window, const report::Document& document,
          const QString& creator, QIODevice& out, QString* error,
          const std::function<void(int page)>& progress = {});

// The writers, each in a file of its own.
bool writePdf(const report::Document& document, const Identification& id, const QString& creator,
              QIODevice& out, QString* error, const std::function<void(int page)>& progress = {});
bool writeWorkbook(const R08Record& record, const Identification& id, const QString& creator, QIODevice& out,
                   QString* error);
bool writeCsv(const R08Record& record, const Identification& id, QIODevice& out, QString* error);

}  // namespace r08

/*
 * Names the report's save formats and hands a finished result to the writer of the one chosen. The
 * suffixes that suffix() returns are what formatNamed and formatOfFile compare with, so words and
 * file names resolve through the same table. save() writes to a given device, and saveFile() runs
 * it inside core::OutputFile::write.
 */
#include "R08Saving.h"

#include <QFileInfo>

#include "OutputFile.h"
#include "report/Document.h"

namespace r08 {

QString suffix(Format format) {
    switch (format) {
        case Format::Pdf:
            return QStringLiteral("pdf");
        case Format::Workbook:
            return QStringLiteral("xlsx");
        case Format::Csv:
            return QStringLiteral("csv");
    }
    // The switch has no default, so a compiler can point out a format added to the enum but left
    // out here; a value outside the enum gives a null string.
    return {};
}

std::optional<Format> formatNamed(const QString& word) {
    for (Format f : {Format::Pdf, Format::Workbook, Format::Csv}) {
        if (word.compare(suffix(f), Qt::CaseInsensitive) == 0) {
            return f;
        }
    }
    return std::nullopt;
}

std::optional<Format> formatOfFile(const QString& fileName) {
    // QFileInfo takes what follows the last dot: "mapa.v2.PDF" gives "PDF", which names Pdf, and a
    // name with no dot gives an empty word, which names no format.
    return formatNamed(QFileInfo(fileName).suffix());
}

QList<std::pair<Format, QString>> formatFilters() {
    return {
        {Format::Pdf, QStringLiteral("Arquivos PDF (*.pdf)")},
        {Format::Workbook, QStringLiteral("Pastas de trabalho do Excel (*.xlsx)")},
        {Format::Csv, QStringLiteral("CSV separado por ponto e vírgula (*.csv)")},
    };
}

bool save(Format format, const Result& result, const QString& creator, QIODevice& out, QString* error,
          const std::function<void(int page)>& progress, const report::PdfSigner* signer) {
    switch (format) {
        case Format::Pdf:
            return writePdf(*result.document, result.identification, creator, out, error, progress, signer);
        case Format::Workbook:
            return writeWorkbook(*result.record, result.identification, creator, out, error);
        case Format::Csv:
            return writeCsv(*result.record, result.identification, out, error);
    }
    return false;
}

bool saveFile(Format format, const Result& result, const QString& creator, const QString& fileName,
              QString* error, const std::function<void(int page)>& progress, const report::PdfSigner* signer) {
    return core::OutputFile::write(
        fileName,
        [&](QIODevice& out, QString* why) { return save(format, result, creator, out, why, progress, signer); },
        error);
}

}  // namespace r08

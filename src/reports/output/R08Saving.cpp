#include "R08Saving.h"

#include "U_RMapeamentoCamaraResfriamentoV7.h"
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
    return {};
}

std::optional<Format> formatNamed(const QString& suffixOrWord) {
    for (Format f : {Format::Pdf, Format::Workbook, Format::Csv}) {
        if (suffixOrWord.compare(suffix(f), Qt::CaseInsensitive) == 0) {
            return f;
        }
    }
    return std::nullopt;
}

bool save(Format format, const TF_RMapeamentoCamaraResfriamentoV7& window, const report::Document& document,
          const QString& creator, QIODevice& out, QString* error, const std::function<void(int page)>& progress) {
    const Identification id = identify(window, document.pageCount());
    switch (format) {
        case Format::Pdf:
            return writePdf(document, id, creator, out, error, progress);
        case Format::Workbook:
            return writeWorkbook(window.registro(), id, creator, out, error);
        case Format::Csv:
            return writeCsv(window.registro(), id, out, error);
    }
    return false;
}

}  // namespace r08

// The PDF writer of report R08: the laid-out pages, archival (PDF/A-1b), with the
// identification in the metadata and the outline as bookmarks.
#include <QBuffer>

#include "R08Saving.h"
#include "report/PdfExport.h"
#include "report/PdfFinish.h"

namespace r08 {

bool writePdf(const report::Document& document, const Identification& id, const QString& creator,
              QIODevice& out, QString* error, const std::function<void(int page)>& progress) {
    report::PdfMetadata metadata = pdfMetadata(id, creator);
    metadata.archival = true;
    QBuffer pages;
    pages.open(QIODevice::WriteOnly);
    if (!report::exportPdf(document, &pages, metadata, progress)) {
        *error = QStringLiteral("não foi possível gerar o PDF");
        return false;
    }
    return report::finishPdf(pages.data(), document, metadata, &out, error);
}

}  // namespace r08

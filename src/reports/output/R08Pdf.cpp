// The PDF writer of report R08: the laid-out pages, archival (PDF/A-1b), with the
// identification in the metadata and the outline as bookmarks.
#include "R08Saving.h"
#include "report/PdfExport.h"
#include "report/PdfFinish.h"

namespace r08 {

bool writePdf(const report::Document& document, const Identification& id, const QString& creator,
              QIODevice& out, QString* error, const std::function<void(int page)>& progress,
              const report::PdfSigner* signer, report::PdfPageWriter pageWriter) {
    Identification written = id;
    written.escritorPaginas = pageWriterName(pageWriter);
    report::PdfMetadata metadata = pdfMetadata(written, creator);
    metadata.archival = true;
    if (pageWriter == report::PdfPageWriter::DrawingItems) {
        return report::finishItemsPdf(document, metadata, &out, error, progress, signer);
    }
    return report::finishPdf(
        [&](QIODevice* pages, const report::PdfPart& part) {
            return report::exportPdf(document, pages, metadata, part);
        },
        document, metadata, &out, error, progress, 0, signer);
}

}  // namespace r08

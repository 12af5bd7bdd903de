#include "PdfExport.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "report/PagePainter.h"

namespace report {

namespace {
constexpr int kPdfResolution = 1200;

QPageLayout layoutFor(const QSizeF& paper) {
    const bool landscape = paper.width() > paper.height();
    const QSizeF portrait = landscape ? paper.transposed() : paper;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

bool write(const Document& document, QPdfWriter& writer) {
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(layoutFor(document.pageSize()));
    writer.setTitle(document.title());
    writer.setCreator(QStringLiteral("R08"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    const double dotsPerMm = kPdfResolution / 25.4;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0) {
            writer.newPage();
        }
        paintPage(document, page, painter, dotsPerMm);
    }
    return painter.end();
}
}  // namespace

bool exportPdf(const Document& document, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const bool ok = exportPdf(document, &file);
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

bool exportPdf(const Document& document, QIODevice* device) {
    QPdfWriter writer(device);
    return write(document, writer);
}

}  // namespace report

/*
 * Sends a range of a document's pages to a printer as one job. The paper, margins and title are
 * settled first, then the page range and the copies, and only then does painting begin. One lambda
 * prints each sheet, so both copy orders share the page breaks and the progress calls.
 */
#include "PrinterOutput.h"

#include <algorithm>

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "report/PagePainter.h"

namespace report {

bool printDocument(const Document& document, QPrinter& printer,
                   const std::function<void(int page)>& progress) {
    if (document.pageCount() == 0) {
        return true;
    }
    const QSizeF paper = document.pageSize();
    const bool landscape = paper.width() > paper.height();
    // A page size is described upright and the layout's orientation turns it: paper of 297 x 210
    // mm is passed as 210 x 297 with Landscape.
    const QSizeF portrait = landscape ? paper.transposed() : paper;
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (printer.docName().isEmpty()) {
        printer.setDocName(document.title());
    }

    int first = 0;
    int last = document.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1, the document from 0. Of 10 pages, 3 to 20 becomes 2 to
        // 9; an end before the start prints the starting page alone.
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, last);
    }
    // Drivers that make copies themselves get each page once.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();

    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const double dotsPerMm = deviceDotsPerMm(painter);
    bool firstSheet = true;
    auto sheet = [&](int page) {
        // Beginning the painter already opens the first page, so a break here would leave a blank
        // sheet in front.
        if (!firstSheet) {
            printer.newPage();
        }
        firstSheet = false;
        if (progress) {
            progress(page);
        }
        paintPage(document, page, painter, dotsPerMm);
    };
    if (collate) {
        for (int c = 0; c < copies; ++c) {
            for (int page = first; page <= last; ++page) {
                sheet(page);
            }
        }
    } else {
        // Uncollated, two copies of two pages come out as 1, 1, 2, 2.
        for (int page = first; page <= last; ++page) {
            for (int c = 0; c < copies; ++c) {
                sheet(page);
            }
        }
    }
    return painter.end();
}

}  // namespace report

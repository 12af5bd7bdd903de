#pragma once

#include <vector>

#include <QRectF>
#include <QString>

namespace report {

class Document;

// What a reader cannot read whole and apart on a laid-out page: two text runs
// drawn over each other, or a run wider than its item's box (cut at the box's
// edges or spilling onto its neighbours). A page is right when it has none.
struct PageFault {
    enum class Kind { Overlap, OutOfBox };
    Kind kind = Kind::Overlap;
    int page = 0;     // 0-based
    QString text;     // the run
    QString other;    // the run it overlaps (Overlap only)
    QRectF ink;       // where the run's text lies, in millimetres
    QRectF box;       // its item's box across (OutOfBox), or the other run's ink (Overlap)
};

// Every fault of every page, page by page, top to bottom. Runs are measured as
// layout measured them; runs closer than a hundredth of a millimetre count as apart.
std::vector<PageFault> checkPages(const Document& document);

// "página 3: '99999' sobre '1' em (45.2, 60.1) mm" and the like, for a test's message.
QString describe(const PageFault& fault);

}  // namespace report

#pragma once

#include <QString>
#include <QStringList>

namespace report {
class Band;
class Pipeline;
class Report;
class SubReport;
}  // namespace report

// The printed layout of report R08, version 7, band by band and item by item,
// under the item names that the report's handlers use. It builds items only:
// the report (R08Report) binds its handlers to the bands and sets the regions' visibility.
namespace r08layout {

// The pipelines the layout prints from.
struct Pipelines {
    report::Pipeline* master;        // ppBDEPipeline1: one row per chamber
    report::Pipeline* halves;        // ppBDEPipeline2: the chamber's carcass halves
    report::Pipeline* destinations;  // ppBDEPipeline3: destination legend
    report::Pipeline* summary;       // ppBDEPipeline4: the summary rows
    report::Pipeline* lots;          // ppBDEPipeline5: the chamber's lot numbers
    report::Pipeline* anomalies;     // ppBDEPipeline6: anomaly legend
};

// Page width inside the margins (A4 landscape, 6.35 mm margins).
constexpr double kWidth = 284.3;

// What another version of the layout may change; the defaults are version 7's.
struct Variant {
    // Chamber header.
    double chamberHeaderHeight = 19.05;
    QString closingCaptionName = QStringLiteral("ppLabel16");
    QString closingValueName = QStringLiteral("ppDBText1");
    QString closingFormat;  // empty: the date, and the time when there is one
    bool closingBold = false;
    bool captionsRightAligned = false;
    bool countRightAligned = false;
    // Lot grid: its most cells to a row and their least width (three-digit lots
    // need 5.2 mm at 7 points); a chamber's wider lot numbers widen its cells.
    int lotColumns = 20;
    double lotColumnWidth = 5.2;
    // Halves list (every cell of both versions wraps a value wider than it).
    bool keepLotsTogether = false;
};

// A chamber's lot grid: its cells as wide as its widest lot number (never
// narrower than the variant's), as many to a row as fit beside its caption, at
// most the variant's count.
struct LotGrid {
    int columns;
    double cellWidth;
    bool operator==(const LotGrid&) const = default;
};
LotGrid lotGrid(const Variant& variant, double widestLot);

// Builds ppRel: paper, page header, chamber group, halves list, page footer and summary.
void build(report::Report& ppRel, const Pipelines& pipelines, const Variant& variant = {});

// A legend box in a band: a silver title, one line (DESCRICAO) per row of the
// pipeline, a closing rule; kept together.
struct LegendNames {
    QString subReport;
    QString childReport;
    QString titleLabel;
    QString text;
};
report::SubReport* addLegend(report::Band& band, const LegendNames& names, double top, const QString& title,
                             report::Pipeline* pipeline);

// The third legend of version 6, "Legenda Conforme Para" (ppSubReport3), between
// the destination legend and the anomaly legend, which moves down with it (and
// takes its place when it is hidden).
report::SubReport* addConformeParaLegend(report::Report& ppRel, report::Pipeline* pipeline);

// The "Conciliação" section (ppSubReportConciliacao), after the summary and its
// legends and hidden until the screen asks for it; shown, it prints even without
// rows, under an entry "Conciliação" of the outline (and of the PDF's
// bookmarks): a title with the day's counts (ppLabelConciliacaoTotais), when
// nothing is missing the line ppLabelConciliacaoCompleta, and when the screen
// filters the map the line ppLabelConciliacaoAlcance (setConciliacaoAlcance);
// then one group per reason (GRUPO) of rows with a lot, sequence, band and
// SISBOV under their captions (CAP_...), and the warnings, one TEXTO each.
inline const QStringList kConciliacaoFields = {QStringLiteral("GRUPO"),      QStringLiteral("CAP_LOTE"),
                                               QStringLiteral("CAP_SEQ"),    QStringLiteral("CAP_BANDA"),
                                               QStringLiteral("CAP_SISBOV"), QStringLiteral("LOTE"),
                                               QStringLiteral("SEQ"),        QStringLiteral("BANDA"),
                                               QStringLiteral("SISBOV"),     QStringLiteral("TEXTO")};
report::SubReport* addConciliacao(report::Report& ppRel, report::Pipeline* pipeline);

// The section counts the whole line and day whatever the screen's filters:
// with filters set (Habilitação, Lote, Câmara), one line says so.
void setConciliacaoAlcance(report::Report& ppRel, bool filtrosNaTela);
inline const QString kConciliacaoAlcance = QStringLiteral(
    "Esta conciliação abrange toda a linha de produção no dia do abate, não apenas "
    "as habilitações, lotes e câmaras filtrados na tela.");

}  // namespace r08layout

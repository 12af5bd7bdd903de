#pragma once

namespace report {
class Pipeline;
class Report;
}  // namespace report

// The printed layout of report R08, version 7, band by band and item by item,
// under the item names that the window's handlers use. It builds items only:
// the window binds its handlers to the bands and sets the regions' visibility.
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

// Builds ppRel: paper, page header, chamber group, halves list, page footer and summary.
void build(report::Report& ppRel, const Pipelines& pipelines);

}  // namespace r08layout

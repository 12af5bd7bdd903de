#pragma once

#include <memory>

#include <QDateTime>

#include "report/Report.h"
#include "sample_report/SampleData.h"

namespace report::sample {

struct Options {
    int rows = 1000;  // carcass halves listed
    bool showConformePara = true;
    bool showSignature = true;
    bool printEmissionDate = true;
    bool bandClassification = true;
    unsigned seed = 8;
    QDateTime printTime;  // invalid: the process clock
};

// A report with the shape of the cooling-chamber mapping over synthetic data:
// one page group per chamber (header growing with the filters, lot grid across
// then down), the halves in two newspaper columns with a column header in each,
// lots kept together with a count per lot, status memos that grow their row,
// regions hidden by options, a summary on a new page with growing memos, totals,
// stacked legends kept together and a signature block anchored to the bottom,
// "Página N de M" in every footer and a logo stretched to its box.
class SampleReport {
public:
    explicit SampleReport(const Options& options = {});
    ~SampleReport();
    SampleReport(const SampleReport&) = delete;
    SampleReport& operator=(const SampleReport&) = delete;

    Report& report();
    const Data& data() const;
    // How many times the report has started printing (been laid out).
    int printings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The sample with its default options and this many carcass halves.
std::unique_ptr<SampleReport> makeSample(int rows);

// A picture to stand for a company logo.
QImage makeLogo();

}  // namespace report::sample

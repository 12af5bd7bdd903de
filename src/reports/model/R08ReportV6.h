#pragma once

#include "R08Report.h"

namespace r08 {

// Version 6 of report R08: version 7 with a third legend ("Legenda Conforme
// Para", the codes of the summary's status texts), the destination legend limited
// to type P, wrapping status cells, lots kept together, the closing date with its
// time in bold and an 8-column lot grid. Everything else is version 7's.
class R08ReportV6 : public R08Report {
public:
    explicit R08ReportV6(data::Connection& connection);
    ~R08ReportV6() override;

    data::Query Q_ConformePara;
    data::Dataset cds_ConformePara;
    report::DatasetPipeline ppResumoConformePara{cds_ConformePara};

    int versao() const override { return 6; }
    void ppSummaryBand5BeforePrint(report::Band& band) override;

protected:
    void montarLegendas() override;
    void exibirConformePara(bool visible) override;
};

}  // namespace r08

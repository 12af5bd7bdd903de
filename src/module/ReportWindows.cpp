#include "ReportWindows.h"

#include "Module.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

namespace module {

void registerReportWindows() {
    setReportWindowFactory(7, [] { return new TF_RMapeamentoCamaraResfriamentoV7(); });
    setReportWindowFactory(6, [] { return new TF_RMapeamentoCamaraResfriamentoV6(); });
}

}  // namespace module

#include "ReportWindows.h"

#include "Module.h"
#include "U_RMapeamentoCamaraResfriamentoV7.h"

namespace module {

void registerReportWindows() {
    setReportWindowFactory(7, [] { return new TF_RMapeamentoCamaraResfriamentoV7(); });
}

}  // namespace module

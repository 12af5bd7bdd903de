#include "ReportWindows.h"

#include "Module.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"
#include "U_ZANTO7.h"

namespace module {

void registerReportWindows() {
    // A window registered before the module's start (a test build's stand-in) stays.
    if (!hasReportWindowFactory(7)) {
        setReportWindowFactory(7, [] { return new TF_RMapeamentoCamaraResfriamentoV7(mainConnection()); });
    }
    if (!hasReportWindowFactory(6)) {
        setReportWindowFactory(6, [] { return new TF_RMapeamentoCamaraResfriamentoV6(mainConnection()); });
    }
}

}  // namespace module

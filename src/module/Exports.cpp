// The five entry points: a thin shim over the module. Errors are not caught
// here: they leave each call as C++ exceptions derived from std::exception.
#include "ConnectionText.h"
#include "ExibeRelatorio.h"
#include "Module.h"
#include "OpenSession.h"
#include "U_Global_Library.h"
#include "r08module.h"

namespace {

__attribute__((constructor)) void moduleLoad() {
    module::load();
}
__attribute__((destructor)) void moduleUnload() {
    module::unload();
}

void openReport(int version, unsigned char modal) {
    module::ensureStarted();
    ExibeRelatorio(module::createReportWindow(version), modal != 0);
}

}  // namespace

extern "C" {

void DBSyncXE(void*, void*, const char* connectionText) {
    module::openSession(ConnectionText::parse(connectionText));
}

void SetEmpresa(double company) {
    module::ensureStarted();
    Global_Library->SetEmpresa(company);
}

void Ex_F_RMapeamentoCamaraResfriamentoV7(void*, unsigned char modal) {
    openReport(7, modal);
}

void Ex_F_RMapeamentoCamaraResfriamentoV6(void*, unsigned char modal) {
    openReport(6, modal);
}

void LibExit(void) {
    module::libExit();
}

}  // extern "C"

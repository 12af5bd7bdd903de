// The five entry points: a thin shim over the module. Errors are not caught
// here: they leave each call as C++ exceptions derived from std::exception.
#include "ConnectionText.h"
#include "ExibeRelatorio.h"
#include "Module.h"
#include "U_Global_Library.h"
#include "r08module.h"

namespace {

// glibc runs the library's destructor hook both when the host unloads it
// (dlclose) and when the process ends with it still loaded. On dlclose the hook
// runs before the library's static destructors, with Qt whole. At process exit it
// runs after every static destructor of the process, Qt's own included: nothing
// the module made may be touched then, and the operating system takes back its
// memory and closes its database connection.
bool g_staticsDestroyed = false;

struct StaticDestructionMark {
    ~StaticDestructionMark() { g_staticsDestroyed = true; }
} g_staticDestructionMark;

__attribute__((constructor)) void moduleLoad() {
    module::load();
}
__attribute__((destructor)) void moduleUnload() {
    if (!g_staticsDestroyed) {
        module::unload();
    }
}

void openReport(int version, unsigned char modal) {
    module::ensureStarted();
    ExibeRelatorio(module::createReportWindow(version), modal != 0);
}

}  // namespace

extern "C" {

void DBSyncXE(void*, void*, const char* connectionText) {
    module::connect(ConnectionText::parse(connectionText));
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

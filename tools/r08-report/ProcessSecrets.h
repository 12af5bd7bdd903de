#pragma once

#include <optional>

#include <QByteArray>

// What keeps the database password of r08-report out of reach of others: the
// process is made not dumpable (no core file, no /proc/PID/mem or environ for
// other accounts, no ptrace) and its core limit set to 0, and R08_CONEXAO is taken
// from the environment and wiped, all before any library code runs: main() calls
// nothing before them, they run from the program's .preinit_array.
namespace r08report::segredos {

// Plain C only: it runs before the C++ and Qt libraries are set up. envp: the environment the
// program was started with, as the .preinit_array functions get it.
void protegerProcesso(char** envp);

// R08_CONEXAO as protegerProcesso took it (once: the copy is wiped as it is handed over);
// none when the variable was not set.
std::optional<QByteArray> conexaoDoAmbiente();

}  // namespace r08report::segredos

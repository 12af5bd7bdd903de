#pragma once

#include <optional>

#include <QByteArray>

// What keeps the database password of r08-report out of reach of others: the
// process is made not dumpable (no core file, no /proc/PID/mem or environ for
// other accounts, no ptrace) and its core limit set to 0, and the secrets
// (R08_CONEXAO, R08_SENHA_ASSINATURA) are taken from the environment and wiped,
// all before any library code runs: main() calls nothing before them, they run
// from the program's .preinit_array.
namespace r08report::segredos {

// Plain C only: it runs before the C++ and Qt libraries are set up. envp: the environment the
// program was started with, as the .preinit_array functions get it.
void protegerProcesso(char** envp);

// The environment variables that carry a secret.
enum class Segredo {
    Conexao,          // R08_CONEXAO, the connection text
    SenhaAssinatura,  // R08_SENHA_ASSINATURA, the certificate's passphrase or the token's PIN
};

// The variable as protegerProcesso took it (once: the copy is wiped as it is handed over);
// none when it was not set.
std::optional<QByteArray> doAmbiente(Segredo segredo);

}  // namespace r08report::segredos

#pragma once

#include <cstddef>

// What keeps the database password of r08-report out of reach of others, from the first code
// the process runs: the process is made not dumpable (no core file, no /proc/PID/mem, environ
// or fd for other accounts, no ptrace) and its core limit set to 0, and the secrets
// (R08_CONEXAO, R08_SENHA_ASSINATURA) are taken from the environment and wiped. It runs from
// the .preinit_array, before any library's initialisation, so it is plain C: no C++ or Qt
// runtime, nothing allocated but with malloc.
//
// r08-report is two programs: a small one that needs the C library only and takes the secrets
// within the first millisecond, and the program itself, which loads Qt for about a tenth of a
// second before its own code runs. The small one hands the secrets over on a socket (its
// descriptor named by R08_SEGREDOS_FD), which no other process can open through /proc, so they
// never stand in the environment while Qt loads.
namespace r08report::segredos {

// The environment variables that carry a secret.
enum class Segredo {
    Conexao,          // R08_CONEXAO, the connection text
    SenhaAssinatura,  // R08_SENHA_ASSINATURA, the certificate's passphrase or the token's PIN
};

// The variable naming the descriptor of the hand-over.
inline constexpr char kVariavelDaEntrega[] = "R08_SEGREDOS_FD";
// The most a secret may hold when handed over (the program's own limits are smaller).
inline constexpr size_t kMaximoEntregue = 64 * 1024;

// envp: the environment the program was started with, as the .preinit_array functions get it.
// Takes the secrets out of it (and out of a hand-over it names, which is closed).
void protegerProcesso(char** envp);

// The secret as taken, or null when it was not set. It stays until esquecer.
const char* tomado(Segredo segredo, size_t* tamanho);
// Wipes and frees the taken copy.
void esquecer(Segredo segredo);

// The taken secrets written to a socket for the program that this one starts, and wiped here.
// Returns its descriptor, inherited across exec (the writing end is closed), or -1 when none
// was taken; -2 when one could not be handed over (*nome: the variable, over kMaximoEntregue).
int entregar(const char** nome);

}  // namespace r08report::segredos

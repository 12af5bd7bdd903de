#include "ProcessSecrets.h"

#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace r08report::segredos {

namespace {

const char kVariable[] = "R08_CONEXAO";

// The value taken, in memory of its own (plain C: no constructor runs before it is set).
char* g_conexao = nullptr;
size_t g_tamanho = 0;
bool g_definida = false;

void apagar(char* bytes, size_t size) {
    volatile char* p = bytes;
    for (size_t i = 0; i < size; ++i) {
        p[i] = '\0';
    }
}

}  // namespace

void protegerProcesso(char** envp) {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);

    // The C library has not taken the environment yet (environ is set after this runs): the
    // variable is taken out of the block it will be given. Every entry of the name goes (an
    // environment may hold one twice); the first is the value read.
    const size_t nameLength = sizeof kVariable - 1;
    size_t kept = 0;
    for (size_t i = 0; envp && envp[i]; ++i) {
        char* entry = envp[i];
        if (std::strncmp(entry, kVariable, nameLength) != 0 || entry[nameLength] != '=') {
            envp[kept++] = entry;
            continue;
        }
        if (!g_definida) {
            const char* value = entry + nameLength + 1;
            g_tamanho = std::strlen(value);
            g_conexao = static_cast<char*>(std::malloc(g_tamanho + 1));
            if (g_conexao) {
                std::memcpy(g_conexao, value, g_tamanho + 1);
            }
            g_definida = true;
        }
        // Its bytes stay where they were, in the environment the process started with: that is
        // what /proc/PID/environ shows.
        apagar(entry, std::strlen(entry));
    }
    if (envp) {
        envp[kept] = nullptr;
    }
}

std::optional<QByteArray> conexaoDoAmbiente() {
    if (!g_definida) {
        return std::nullopt;
    }
    QByteArray value(g_conexao ? g_conexao : "", qsizetype(g_conexao ? g_tamanho : 0));
    if (g_conexao) {
        apagar(g_conexao, g_tamanho);
        std::free(g_conexao);
        g_conexao = nullptr;
    }
    g_definida = false;
    return value;
}

}  // namespace r08report::segredos

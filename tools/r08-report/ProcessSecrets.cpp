#include "ProcessSecrets.h"

#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace r08report::segredos {

namespace {

// A variable and the value taken, in memory of its own (plain C: no constructor runs before it is set).
struct Tomada {
    const char* nome;
    char* valor;
    size_t tamanho;
    bool definida;
};
Tomada g_tomadas[] = {
    {"R08_CONEXAO", nullptr, 0, false},
    {"R08_SENHA_ASSINATURA", nullptr, 0, false},
};

// The variable an environment entry sets, among those taken; none for another.
Tomada* tomadaDe(const char* entry) {
    for (Tomada& t : g_tomadas) {
        const size_t length = std::strlen(t.nome);
        if (std::strncmp(entry, t.nome, length) == 0 && entry[length] == '=') {
            return &t;
        }
    }
    return nullptr;
}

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
    // variables are taken out of the block it will be given. Every entry of a name goes (an
    // environment may hold one twice); the first is the value read.
    size_t kept = 0;
    for (size_t i = 0; envp && envp[i]; ++i) {
        char* entry = envp[i];
        Tomada* t = tomadaDe(entry);
        if (!t) {
            envp[kept++] = entry;
            continue;
        }
        if (!t->definida) {
            const char* value = entry + std::strlen(t->nome) + 1;
            t->tamanho = std::strlen(value);
            t->valor = static_cast<char*>(std::malloc(t->tamanho + 1));
            if (t->valor) {
                std::memcpy(t->valor, value, t->tamanho + 1);
            }
            t->definida = true;
        }
        // Its bytes stay where they were, in the environment the process started with: that is
        // what /proc/PID/environ shows.
        apagar(entry, std::strlen(entry));
    }
    if (envp) {
        envp[kept] = nullptr;
    }
}

std::optional<QByteArray> doAmbiente(Segredo segredo) {
    Tomada& t = g_tomadas[segredo == Segredo::Conexao ? 0 : 1];
    if (!t.definida) {
        return std::nullopt;
    }
    QByteArray value(t.valor ? t.valor : "", qsizetype(t.valor ? t.tamanho : 0));
    if (t.valor) {
        apagar(t.valor, t.tamanho);
        std::free(t.valor);
        t.valor = nullptr;
    }
    t.definida = false;
    return value;
}

}  // namespace r08report::segredos

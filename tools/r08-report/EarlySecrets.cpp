#include "EarlySecrets.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace r08report::segredos {

namespace {

// A variable and the value taken, in memory of its own (plain C: no constructor runs before it is set).
struct Tomada {
    const char* nome;
    char* valor;
    size_t tamanho;
};
Tomada g_tomadas[] = {
    {"R08_CONEXAO", nullptr, 0},
    {"R08_SENHA_ASSINATURA", nullptr, 0},
};

Tomada& tomadaDe(Segredo segredo) {
    return g_tomadas[segredo == Segredo::Conexao ? 0 : 1];
}

void apagar(char* bytes, size_t size) {
    volatile char* p = bytes;
    for (size_t i = 0; i < size; ++i) {
        p[i] = '\0';
    }
}

void esquecerTomada(Tomada& t) {
    if (t.valor) {
        apagar(t.valor, t.tamanho);
        std::free(t.valor);
        t.valor = nullptr;
    }
    t.tamanho = 0;
}

// Whether an environment entry sets that variable; its value then.
const char* valorSe(const char* entry, const char* nome) {
    const size_t length = std::strlen(nome);
    return std::strncmp(entry, nome, length) == 0 && entry[length] == '=' ? entry + length + 1 : nullptr;
}

// The first value of a variable is the one read; a later one (an environment may hold a name
// twice, a hand-over may repeat one) is ignored.
void tomar(Tomada& t, const char* value) {
    if (t.valor) {
        return;
    }
    t.tamanho = std::strlen(value);
    t.valor = static_cast<char*>(std::malloc(t.tamanho + 1));
    if (t.valor) {
        std::memcpy(t.valor, value, t.tamanho + 1);
    }
}

// Reads what the starting program wrote to the hand-over ("NAME=value\0" each), all of it
// already there: it never waits. Anything but a socket is left alone.
void receber(const char* descritor) {
    char* end = nullptr;
    const long fd = std::strtol(descritor, &end, 10);
    struct stat st {};
    if (end == descritor || *end != '\0' || fd < 3 || fd > 1 << 20 || ::fstat(int(fd), &st) != 0 ||
        !S_ISSOCK(st.st_mode)) {
        return;
    }
    const size_t capacity = 2 * (kMaximoEntregue + 64);
    char* buffer = static_cast<char*>(std::malloc(capacity + 1));
    size_t size = 0;
    while (buffer && size < capacity) {
        const ssize_t n = ::recv(int(fd), buffer + size, capacity - size, MSG_DONTWAIT);
        if (n > 0) {
            size += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(int(fd));
    if (!buffer) {
        return;
    }
    buffer[size] = '\0';
    for (size_t at = 0; at < size; at += std::strlen(buffer + at) + 1) {
        for (Tomada& t : g_tomadas) {
            if (const char* value = valorSe(buffer + at, t.nome)) {
                tomar(t, value);
            }
        }
    }
    apagar(buffer, size);
    std::free(buffer);
}

// The socket holds it all at once, or it is not sent: the reader never waits for more.
bool enviar(int fd, const char* bytes, size_t size) {
    return ::send(fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(size);
}

}  // namespace

void protegerProcesso(char** envp) {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);

    // The C library has not taken the environment yet (environ is set after this runs): the
    // variables are taken out of the block it will be given. Every entry of a name goes.
    size_t kept = 0;
    for (size_t i = 0; envp && envp[i]; ++i) {
        char* entry = envp[i];
        // The hand-over's number is no secret: it leaves the environment (nothing started later
        // inherits it) but its bytes stay.
        if (const char* descritor = valorSe(entry, kVariavelDaEntrega)) {
            receber(descritor);
            continue;
        }
        bool secret = false;
        for (Tomada& t : g_tomadas) {
            if (const char* value = valorSe(entry, t.nome)) {
                tomar(t, value);
                secret = true;
            }
        }
        if (!secret) {
            envp[kept++] = entry;
            continue;
        }
        // Its bytes stay where they were, in the environment the process started with: that is
        // what /proc/PID/environ shows.
        apagar(entry, std::strlen(entry));
    }
    if (envp) {
        envp[kept] = nullptr;
    }
}

const char* tomado(Segredo segredo, size_t* tamanho) {
    const Tomada& t = tomadaDe(segredo);
    *tamanho = t.valor ? t.tamanho : 0;
    return t.valor;
}

void esquecer(Segredo segredo) {
    esquecerTomada(tomadaDe(segredo));
}

int entregar(const char** nome) {
    bool any = false;
    for (const Tomada& t : g_tomadas) {
        if (t.valor && t.tamanho > kMaximoEntregue) {
            *nome = t.nome;
            return -2;
        }
        any = any || t.valor;
    }
    if (!any) {
        return -1;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *nome = nullptr;
        return -2;
    }
    bool written = true;
    for (Tomada& t : g_tomadas) {
        if (!t.valor) {
            continue;
        }
        // NAME=value and its terminating zero.
        written = written && enviar(ends[0], t.nome, std::strlen(t.nome)) && enviar(ends[0], "=", 1) &&
                  enviar(ends[0], t.valor, t.tamanho + 1);
        esquecerTomada(t);
    }
    ::close(ends[0]);
    // The reading end alone crosses exec.
    if (!written || ::fcntl(ends[1], F_SETFD, 0) != 0) {
        ::close(ends[1]);
        *nome = nullptr;
        return -2;
    }
    return ends[1];
}

}  // namespace r08report::segredos

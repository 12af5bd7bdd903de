// r08-report as the user starts it: the first millisecond of the command. It needs the C library
// only, takes the secrets out of the environment before anything else runs, and starts the
// program itself (which loads Qt) with the secrets on a socket instead of in its environment.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "EarlySecrets.h"

namespace segredos = r08report::segredos;

namespace {

extern "C" void hideSecretsFirst(int, char**, char** envp) {
    segredos::protegerProcesso(envp);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const kHideSecretsFirst)(int, char**, char**) = hideSecretsFirst;

// The program, where the build and the packages both put it beside this one's folder.
bool programPath(char* path, size_t size) {
    const ssize_t n = ::readlink("/proc/self/exe", path, size - 1);
    if (n <= 0) {
        return false;
    }
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash || size_t(slash - path) + 1 + sizeof(R08_PROGRAM_FROM_LAUNCHER) > size) {
        return false;
    }
    std::memcpy(slash + 1, R08_PROGRAM_FROM_LAUNCHER, sizeof(R08_PROGRAM_FROM_LAUNCHER));
    return true;
}

}  // namespace

extern char** environ;

int main(int, char** argv) {
    char program[PATH_MAX];
    if (!programPath(program, sizeof program)) {
        std::fprintf(stderr, "r08-report: não foi possível achar o programa ao lado de /proc/self/exe\n");
        return 1;
    }
    const char* tooLong = nullptr;
    const int handOver = segredos::entregar(&tooLong);
    if (handOver == -2) {
        if (tooLong) {
            std::fprintf(stderr, "r08-report: %s passa do limite de %zu KiB\n", tooLong,
                         segredos::kMaximoEntregue / 1024);
            return 2;
        }
        std::fprintf(stderr, "r08-report: não foi possível passar os segredos ao programa: %s\n",
                     std::strerror(errno));
        return 1;
    }
    // The environment as taken (without the secrets), and the hand-over's descriptor.
    size_t count = 0;
    while (environ && environ[count]) {
        ++count;
    }
    char** environment = static_cast<char**>(std::calloc(count + 2, sizeof(char*)));
    char variable[64];
    if (!environment) {
        std::fprintf(stderr, "r08-report: sem memória\n");
        return 1;
    }
    for (size_t i = 0; i < count; ++i) {
        environment[i] = environ[i];
    }
    if (handOver >= 0) {
        std::snprintf(variable, sizeof variable, "%s=%d", segredos::kVariavelDaEntrega, handOver);
        environment[count] = variable;
    }
    ::execve(program, argv, environment);
    std::fprintf(stderr, "r08-report: não foi possível executar %s: %s\n", program, std::strerror(errno));
    return 1;
}

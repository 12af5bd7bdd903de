// Preloaded into r08-report by a test: at its initialisation, before any other library's, it
// adds a line for the process it is in (the command the user starts, then the program it
// starts) to R08_PROBE_OUT: whether the process is dumpable, its core limit, whether its
// environment (/proc/self/environ, what other processes read) holds R08_CONEXAO or the password
// (read from the file R08_PROBE_SECRET_FILE), and whether an entry of it was wiped: a process
// whose block has no wiped entry never had the secrets there.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int holds(const char* block, size_t size, const char* text) {
    const size_t n = strlen(text);
    if (n == 0) {
        return 0;
    }
    for (size_t i = 0; i + n <= size; ++i) {
        if (memcmp(block + i, text, n) == 0) {
            return 1;
        }
    }
    return 0;
}

// An empty entry: the block starts with a zero, or holds two in a row.
int wiped(const char* block, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (block[i] == '\0' && (i == 0 || block[i - 1] == '\0')) {
            return 1;
        }
    }
    return 0;
}

// The executable's folder and name: "bin/r08-report".
void programName(char* name, size_t size) {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
    const char* start = path;
    int slashes = 0;
    for (const char* p = path + strlen(path); p > path; --p) {
        if (p[-1] == '/' && ++slashes == 2) {
            start = p;
            break;
        }
    }
    snprintf(name, size, "%s", start);
}

[[gnu::constructor]] void probe() {
    const char* out = getenv("R08_PROBE_OUT");
    const char* secretFile = getenv("R08_PROBE_SECRET_FILE");
    if (!out || !secretFile) {
        return;
    }
    char password[1024] = {};
    if (FILE* f = fopen(secretFile, "rb")) {
        const size_t n = fread(password, 1, sizeof password - 1, f);
        password[n] = '\0';
        fclose(f);
    }
    static char block[1 << 20];
    size_t size = 0;
    if (FILE* environment = std::fopen("/proc/self/environ", "rb")) {
        size = std::fread(block, 1, sizeof block, environment);
        std::fclose(environment);
    }
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    char name[4096];
    programName(name, sizeof name);
    if (FILE* f = fopen(out, "a")) {
        fprintf(f, "%s dumpable=%d core=%llu R08_CONEXAO=%s senha=%s apagado=%s\n", name, prctl(PR_GET_DUMPABLE),
                static_cast<unsigned long long>(core.rlim_cur),
                holds(block, size, "R08_CONEXAO=") ? "presente" : "ausente",
                holds(block, size, password) ? "presente" : "ausente", wiped(block, size) ? "sim" : "nao");
        fclose(f);
    }
}

}  // namespace

// Preloaded into r08-report by a test: at its initialisation, before any other library's,
// it writes what the process shows of itself: whether it is dumpable, its core limit, and
// whether its environment (/proc/self/environ, what other processes read) still holds
// R08_CONEXAO or the password (R08_PROBE_SECRET, which the probe wipes first).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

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

[[gnu::constructor]] void probe() {
    const char* out = getenv("R08_PROBE_OUT");
    const char* secret = getenv("R08_PROBE_SECRET");
    if (!out || !secret) {
        return;
    }
    char* password = strdup(secret);
    // The probe's own copy of the password is not what is looked for.
    for (char* p = const_cast<char*>(secret); *p; ++p) {
        *p = '\0';
    }
    unsetenv("R08_PROBE_SECRET");
    static char block[1 << 20];
    size_t size = 0;
    if (FILE* environment = std::fopen("/proc/self/environ", "rb")) {
        size = std::fread(block, 1, sizeof block, environment);
        std::fclose(environment);
    }
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    FILE* f = fopen(out, "w");
    if (f) {
        fprintf(f, "dumpable=%d core=%llu R08_CONEXAO=%s senha=%s\n", prctl(PR_GET_DUMPABLE),
                static_cast<unsigned long long>(core.rlim_cur), holds(block, size, "R08_CONEXAO=") ? "presente" : "ausente",
                holds(block, size, password) ? "presente" : "ausente");
        fclose(f);
    }
    free(password);
}

}  // namespace

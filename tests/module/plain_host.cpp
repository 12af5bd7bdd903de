// A host without Qt (or, built with R08_HOST_LINKS_QT, one that has Qt loaded
// but no application object): loads the module by path, drives it through the
// public header's entry points and unloads it. Arguments: library path,
// connection text, wrong-password connection text, and optionally how the host
// ends (see endAs). Exit code 0 when everything behaved.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <dlfcn.h>

#ifdef R08_HOST_LINKS_QT
#include <QtGlobal>
#endif

#include "r08module.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok" : "FAILED", what);
    failures += ok ? 0 : 1;
}

template <typename F>
std::string errorOf(F call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
}

bool has(const std::string& words, const char* word) {
    return ("+" + words + "+").find(std::string("+") + word + "+") != std::string::npos;
}

// The five entry points of a loaded library, looked up by name.
struct EntryPoints {
    decltype(&DBSyncXE) dbSync;
    decltype(&SetEmpresa) setCompany;
    decltype(&Ex_F_RMapeamentoCamaraResfriamentoV7) openV7;
    decltype(&Ex_F_RMapeamentoCamaraResfriamentoV6) openV6;
    decltype(&LibExit) libExit;

    explicit EntryPoints(void* library)
        : dbSync(reinterpret_cast<decltype(dbSync)>(dlsym(library, "DBSyncXE"))),
          setCompany(reinterpret_cast<decltype(setCompany)>(dlsym(library, "SetEmpresa"))),
          openV7(reinterpret_cast<decltype(openV7)>(dlsym(library, "Ex_F_RMapeamentoCamaraResfriamentoV7"))),
          openV6(reinterpret_cast<decltype(openV6)>(dlsym(library, "Ex_F_RMapeamentoCamaraResfriamentoV6"))),
          libExit(reinterpret_cast<decltype(libExit)>(dlsym(library, "LibExit"))) {}
    bool complete() const { return dbSync && setCompany && openV7 && openV6 && libExit; }
};

// Loads the library and looks its entry points up; nullptr (after saying why)
// when either fails.
void* loadModule(const char* libraryFile) {
    void* library = dlopen(libraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return nullptr;
    }
    const bool complete = EntryPoints(library).complete();
    check(complete, "the five entry points are exported");
    return complete ? library : nullptr;
}

// One session that ends as `ending` says, words joined by "+": "window" opens a
// modeless report window first, "libexit" calls LibExit, then "dlclose" unloads
// the library or "exit" returns from main with the library still loaded.
int endAs(const char* libraryFile, const char* connectionText, const std::string& ending) {
    void* library = loadModule(libraryFile);
    if (!library) {
        return 1;
    }
    const EntryPoints module(library);
    check(errorOf([&] { module.dbSync(nullptr, nullptr, connectionText); }).empty(), "DBSyncXE connects");
    check(errorOf([&] { module.setCompany(2.0); }).empty(), "SetEmpresa");
    if (has(ending, "window")) {
        check(errorOf([&] { module.openV7(nullptr, 0); }).empty(), "a modeless report window opens");
    }
    if (has(ending, "libexit")) {
        module.libExit();
    }
    if (has(ending, "dlclose")) {
        check(dlclose(library) == 0, "unload");
    }
    std::printf("ending %s\n", ending.c_str());
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: plain_host LIBRARY CONNECTION-TEXT WRONG-CONNECTION-TEXT [ENDING]\n");
        return 2;
    }
#ifdef R08_HOST_LINKS_QT
    // Qt comes with the host, before the module.
    std::printf("Qt %s loaded by the host\n", qVersion());
#endif
    if (argc == 5) {
        return endAs(argv[1], argv[2], argv[4]);
    }
    for (int round = 0; round < 2; ++round) {
        void* library = loadModule(argv[1]);
        if (!library) {
            return 1;
        }
        const EntryPoints module(library);

        if (round == 0) {
            check(errorOf([&] { module.setCompany(1.0); }).find("não foi configurada") != std::string::npos,
                  "a company call before DBSyncXE says that the connection is not configured");
        }
        const std::string wrong = errorOf([&] { module.dbSync(nullptr, nullptr, argv[3]); });
        check(wrong.find("password authentication failed") != std::string::npos,
              "a refused login reaches the host as std::exception with the server's text");
        check(errorOf([&] { module.openV6(nullptr, 1); }).find("password authentication failed") !=
                  std::string::npos,
              "an error inside a report call reaches the host");
        check(errorOf([&] { module.dbSync(nullptr, nullptr, argv[2]); }).empty(), "DBSyncXE connects");
        check(errorOf([&] { module.setCompany(2.0); }).empty(), "SetEmpresa");
        module.libExit();
        module.libExit();
        check(true, "LibExit twice");
        check(dlclose(library) == 0, "unload");
    }
    return failures == 0 ? 0 : 1;
}

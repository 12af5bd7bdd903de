// A host without Qt (or, built with R08_HOST_LINKS_QT, one that has Qt loaded
// but no application object): loads the module by path, drives it through the
// public header's entry points and unloads it. Arguments: library path,
// connection text, wrong-password connection text, and optionally how the host
// ends (see endAs). Exit code 0 when everything behaved.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <dlfcn.h>

#ifdef R08_HOST_LINKS_QT
#include <QApplication>
#include <QTimer>
#include <QWidget>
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

void sayEnding(const std::string& ending) {
    std::printf("ending %s\n", ending.c_str());
    std::fflush(stdout);
}

#ifdef R08_HOST_LINKS_QT
// Opens a modal report window and ends the host from inside its loop, as a client's own timer or
// its session's end would, with the window still open: never returns.
[[noreturn]] void endInsideModal(const EntryPoints& module, int version, const std::string& ending) {
    QTimer::singleShot(0, [&] {
        const QWidget* modal = QApplication::activeModalWidget();
        check(modal != nullptr && modal->isVisible(), "a modal report window is open as the host ends");
        if (has(ending, "libexit")) {
            module.libExit();
        }
        sayEnding(ending);
        std::exit(failures == 0 ? 0 : 1);
    });
    errorOf([&] { version == 7 ? module.openV7(nullptr, 1) : module.openV6(nullptr, 1); });
    check(false, "the host ended inside the modal window's loop");
    std::exit(1);
}
#endif

// One session that ends as `ending` says, words joined by "+": "windows" opens the version 7 and
// version 6 report windows modeless first; "libexit" calls LibExit, then "dlclose" unloads the
// library or "exit" returns from main with the library still loaded. With Qt in the host,
// "v7modal" or "v6modal" then ends the host (LibExit first when asked) from inside that modal
// window's loop.
int endAs(const char* libraryFile, const char* connectionText, const std::string& ending) {
    void* library = loadModule(libraryFile);
    if (!library) {
        return 1;
    }
    const EntryPoints module(library);
    check(errorOf([&] { module.dbSync(nullptr, nullptr, connectionText); }).empty(), "DBSyncXE connects");
    check(errorOf([&] { module.setCompany(2.0); }).empty(), "SetEmpresa");
    if (has(ending, "windows")) {
        check(errorOf([&] { module.openV7(nullptr, 0); }).empty(), "the version 7 window opens modeless");
        check(errorOf([&] { module.openV6(nullptr, 0); }).empty(), "the version 6 window opens modeless");
    }
#ifdef R08_HOST_LINKS_QT
    if (has(ending, "v7modal") || has(ending, "v6modal")) {
        endInsideModal(module, has(ending, "v7modal") ? 7 : 6, ending);
    }
#endif
    if (has(ending, "libexit")) {
        module.libExit();
    }
    if (has(ending, "dlclose")) {
        check(dlclose(library) == 0, "unload");
    }
    sayEnding(ending);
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
        check(errorOf([&] { module.libExit(); }).empty(), "LibExit");
        check(errorOf([&] { module.libExit(); }).empty(), "LibExit again");
        check(errorOf([&] { module.setCompany(1.0); }).find("não foi configurada") != std::string::npos,
              "after LibExit a company call says that the connection is not configured");
        check(dlclose(library) == 0, "unload");
    }
    return failures == 0 ? 0 : 1;
}

#pragma once

#include <QLibrary>
#include <QString>

#include "r08module.h"

// The report module loaded at run time by path: resolves the five entry points and calls them.
// Every failure (load, a missing entry point, a call while unloaded, an error of the module) is thrown
// as an exception derived from std::exception whose what() is UTF-8 text.
class ModuleLibrary {
public:
    ModuleLibrary() = default;
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // Loads the library and resolves all five entry points; refuses (and unloads) when one is missing.
    void load(const QString& fileName);
    void unload();
    bool isLoaded() const { return m_entries.dbSyncXE != nullptr; }
    QString fileName() const { return m_library.fileName(); }
    // True from a load until LibExit has been called, so a closing host knows whether it still owes the call.
    bool owesLibExit() const { return m_owesLibExit; }

    // The text goes to the module NUL-terminated, in the platform's native 8-bit encoding.
    void dbSyncXE(const QString& connectionText);
    void setEmpresa(double company);
    void openV7(bool modal);
    void openV6(bool modal);
    void libExit();

private:
    struct EntryPoints {
        decltype(&DBSyncXE) dbSyncXE = nullptr;
        decltype(&SetEmpresa) setEmpresa = nullptr;
        decltype(&Ex_F_RMapeamentoCamaraResfriamentoV7) openV7 = nullptr;
        decltype(&Ex_F_RMapeamentoCamaraResfriamentoV6) openV6 = nullptr;
        decltype(&LibExit) libExit = nullptr;
    };

    const EntryPoints& entries() const;

    QLibrary m_library;
    EntryPoints m_entries;
    bool m_owesLibExit = false;
};

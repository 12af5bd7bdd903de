#include "ModuleLibrary.h"

#include <stdexcept>

#include <QFileInfo>
#include <QStringList>

namespace {

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

template <typename Function>
Function resolve(QLibrary& library, const char* name, QStringList& missing) {
    auto function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr) {
        missing << QString::fromLatin1(name);
    }
    return function;
}

}  // namespace

void ModuleLibrary::load(const QString& fileName) {
    if (isLoaded()) {
        fail(QStringLiteral("The module library is already loaded (%1).").arg(m_library.fileName()));
    }
    // With a path, QLibrary reports dlopen's own reason only for an absolute name of an existing file;
    // otherwise it goes on guessing other names and reports the last guess.
    if (fileName.contains(u'/')) {
        const QFileInfo file(fileName);
        if (!file.exists()) {
            fail(QStringLiteral("The module library %1 does not exist.").arg(fileName));
        }
        m_library.setFileName(file.absoluteFilePath());
    } else {
        m_library.setFileName(fileName);
    }
    // Resolve every symbol the library needs now: a broken build fails here, not in the middle of a call.
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_library.load()) {
        fail(m_library.errorString());
    }

    QStringList missing;
    EntryPoints entries;
    entries.dbSyncXE = resolve<decltype(entries.dbSyncXE)>(m_library, "DBSyncXE", missing);
    entries.setEmpresa = resolve<decltype(entries.setEmpresa)>(m_library, "SetEmpresa", missing);
    entries.openV7 =
        resolve<decltype(entries.openV7)>(m_library, "Ex_F_RMapeamentoCamaraResfriamentoV7", missing);
    entries.openV6 =
        resolve<decltype(entries.openV6)>(m_library, "Ex_F_RMapeamentoCamaraResfriamentoV6", missing);
    entries.libExit = resolve<decltype(entries.libExit)>(m_library, "LibExit", missing);
    if (!missing.isEmpty()) {
        // Nothing of the module has been called yet, so it can go again at once.
        m_library.unload();
        fail(QStringLiteral("%1 is not the report module: it does not export %2.")
                 .arg(fileName, missing.join(QStringLiteral(", "))));
    }
    m_entries = entries;
    m_owesLibExit = true;
}

void ModuleLibrary::unload() {
    if (!isLoaded()) {
        fail(QStringLiteral("The module library is not loaded."));
    }
    // The entry points are gone whatever unload() says: never call into a library we let go of.
    m_entries = {};
    m_owesLibExit = false;
    if (!m_library.unload()) {
        fail(m_library.errorString());
    }
}

const ModuleLibrary::EntryPoints& ModuleLibrary::entries() const {
    if (!isLoaded()) {
        fail(QStringLiteral("The module library is not loaded."));
    }
    return m_entries;
}

void ModuleLibrary::dbSyncXE(const QString& connectionText) {
    const QByteArray text = connectionText.toLocal8Bit();
    entries().dbSyncXE(nullptr, nullptr, text.constData());
}

void ModuleLibrary::setEmpresa(double company) {
    entries().setEmpresa(company);
}

void ModuleLibrary::openV7(bool modal) {
    entries().openV7(nullptr, modal ? 1 : 0);
}

void ModuleLibrary::openV6(bool modal) {
    entries().openV6(nullptr, modal ? 1 : 0);
}

void ModuleLibrary::libExit() {
    const auto libExit = entries().libExit;
    m_owesLibExit = false;
    libExit();
}

/*
 * Appends each message to a text file for the day. save() joins folder() and the day from
 * core::Clock into the path, and markers in the text decide its framing. The folder override is
 * shared by the whole process and read at each call.
 */
#include "NotificationLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Clock.h"
#include "Error.h"

namespace {

QString& executableFolderOverride() {
    static QString folder;
    return folder;
}

QString executableFolder() {
    if (!executableFolderOverride().isEmpty()) {
        return executableFolderOverride();
    }
    // applicationDirPath() needs an application object; without one, Linux's link to the running
    // binary gives the folder.
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

void NotificationLog::setExecutableFolder(const QString& folder) {
    executableFolderOverride() = folder;
}

QString NotificationLog::folder() {
    return executableFolder() + QStringLiteral("/LogPDV/");
}

void NotificationLog::save(const QString& msg, const QString& Nome) {
    const QString dir = folder();
    const QString day = core::Clock::instance().now().toString(QStringLiteral("yyMMdd"));
    // A given Nome replaces the whole prefix: on 5 March 2024, "Erro_" gives Erro_240305.txt.
    const QString path =
        dir + (Nome.isEmpty() ? QStringLiteral("Notificacoes_") : Nome) + day + QStringLiteral(".txt");
    if (!QDir().mkpath(dir)) {
        return;  // no folder and none can be made: nothing is written
    }
    QByteArray entry;
    // INICIO wins when a text holds both markers, so no empty line follows.
    if (msg.contains(QLatin1String("INICIO"))) {
        entry = msg.toLocal8Bit() + "\r\n";
    } else if (msg.contains(QLatin1String("FIM"))) {
        entry = msg.toLocal8Bit() + "\r\n\r\n";
    } else {
        const QString stamp = core::Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        entry = (stamp + QStringLiteral(" - ") + msg).toLocal8Bit() + "\r\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw data::Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    }
    // Flushing here makes a failed write raise; the destructor's close would drop the error.
    if (file.write(entry) != entry.size() || !file.flush()) {
        throw data::Error(QStringLiteral("I/O error writing \"%1\": %2").arg(path, file.errorString()));
    }
}

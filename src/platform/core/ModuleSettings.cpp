/*
 * Looks a setting up in the environment first and in the file second, reading both afresh on each
 * call; a name found in neither gives a null string.
 */
#include "ModuleSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <dlfcn.h>

namespace core {

QString ModuleSettings::moduleFolder() {
    Dl_info info{};
    // dladdr maps an address inside this code to the file it was loaded from, whatever folder the
    // host program runs in.
    if (dladdr(reinterpret_cast<void*>(&ModuleSettings::moduleFolder), &info) && info.dli_fname) {
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    }
    return QString();
}

QString ModuleSettings::value(const QString& name) {
    const QByteArray variable = "R08_" + name.toUpper().toLatin1();
    // A variable that is set but empty still counts and hides the file's line.
    if (qEnvironmentVariableIsSet(variable.constData())) {
        return qEnvironmentVariable(variable.constData());
    }
    QFile file(moduleFolder() + QStringLiteral("/r08module.conf"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QString();
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Only the first '=' splits the line, so "NAME=a=b" gives "a=b".
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            return line.mid(eq + 1).trimmed();
        }
    }
    return QString();
}

}  // namespace core

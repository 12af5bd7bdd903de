/*
 * Sorts a connection file by the permission bits of a single stat: world-readable throws,
 * group-readable gives a warning text, and the rest gives an empty string.
 */
#include "ConnectionFileMode.h"

#include <QFile>

#include <sys/stat.h>

#include "ReportOptions.h"

namespace r08report {

QString avisoDoModoDaConexao(const QString& path) {
    struct stat st {};
    // stat follows symbolic links, so the mode judged is the target's.
    if (path.isEmpty() || path == u"-" || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
        return {};
    }
    const QString mode = QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    // Tested before the group bit: 0644 has both and must throw, while 0640 only warns.
    if (st.st_mode & S_IROTH) {
        throw UsageError(QStringLiteral("--conexao: %1: outros usuários podem lê-lo (modo %2), e ele traz a senha "
                                        "do banco; deixe-o só para o dono: chmod 600 %1")
                             .arg(path, mode));
    }
    if (st.st_mode & S_IRGRP) {
        return QStringLiteral("aviso: --conexao: %1: o grupo pode lê-lo (modo %2); chmod 600 %1 o deixa só "
                              "para o dono")
            .arg(path, mode);
    }
    return {};
}

}  // namespace r08report

#include "InputLimits.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ReportOptions.h"

namespace r08report::limites {

namespace {

QString tamanho(qint64 bytes) {
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024))
                                : QStringLiteral("%1 KiB").arg(bytes / 1024);
}

QString grandeDemais(qint64 maxBytes) {
    return QStringLiteral("passa do limite de %1").arg(tamanho(maxBytes));
}

QString erroDoSistema() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A refusal of what an option names: "--option: source: why".
[[noreturn]] void recusar(const QString& option, const QString& source, const QString& why) {
    throw UsageError(QStringLiteral("--%1: %2: %3").arg(option, source, why));
}

// Reads fd to its end, stopping one byte past maxBytes: whatever follows is never read.
QByteArray lerAteOLimite(const QString& option, int fd, const QString& source, qint64 maxBytes) {
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) {
            return bytes;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            recusar(option, source, QStringLiteral("não foi possível ler (%1)").arg(erroDoSistema()));
        }
        bytes.append(chunk, qsizetype(n));
        if (bytes.size() > maxBytes) {
            recusar(option, source, grandeDemais(maxBytes));
        }
    }
}

// Opens path for reading without waiting on a named pipe (O_NONBLOCK) and without taking a terminal.
// Returns the descriptor of a regular file of at most maxBytes, else -1 and why.
int abrirArquivoComum(const QString& path, qint64 maxBytes, QString* why) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("não foi possível ler (%1)").arg(erroDoSistema());
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("não é um arquivo comum (um dispositivo, um pipe ou uma pasta não são lidos)");
    } else if (st.st_size > maxBytes) {
        *why = grandeDemais(maxBytes);
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

QByteArray lerArquivo(const QString& option, const QString& path, qint64 maxBytes) {
    QString why;
    const int fd = abrirArquivoComum(path, maxBytes, &why);
    if (fd < 0) {
        recusar(option, path, why);
    }
    try {
        // The file may still grow after the check: the limit holds while reading too.
        QByteArray bytes = lerAteOLimite(option, fd, path, maxBytes);
        ::close(fd);
        return bytes;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

QByteArray lerEntradaPadrao(const QString& option, qint64 maxBytes) {
    return lerAteOLimite(option, STDIN_FILENO, QStringLiteral("a entrada padrão"), maxBytes);
}

QString recusaDoArquivo(const QString& path, qint64 maxBytes) {
    QString why;
    const int fd = abrirArquivoComum(path, maxBytes, &why);
    if (fd >= 0) {
        ::close(fd);
    }
    return why;
}

}  // namespace r08report::limites

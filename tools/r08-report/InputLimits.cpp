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
bool lerAteOLimite(int fd, qint64 maxBytes, QByteArray* bytes, QString* why) {
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *why = QStringLiteral("não foi possível ler (%1)").arg(erroDoSistema());
            return false;
        }
        bytes->append(chunk, qsizetype(n));
        if (bytes->size() > maxBytes) {
            *why = grandeDemais(maxBytes);
            return false;
        }
    }
}

QByteArray lerAteOLimite(const QString& option, int fd, const QString& source, qint64 maxBytes) {
    QByteArray bytes;
    QString why;
    if (!lerAteOLimite(fd, maxBytes, &bytes, &why)) {
        recusar(option, source, why);
    }
    return bytes;
}

// Opens path for reading without waiting on a named pipe (O_NONBLOCK) and without taking a terminal
// (flags: more of open's, O_NOFOLLOW say). Returns the descriptor of a regular file of at most
// maxBytes, else -1 and why.
int abrirArquivoComum(const QByteArray& path, qint64 maxBytes, QString* why, int flags = 0) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0) {
        *why = errno == ELOOP && (flags & O_NOFOLLOW)
                   ? QStringLiteral("é um link simbólico (não é seguido)")
                   : QStringLiteral("não foi possível ler (%1)").arg(erroDoSistema());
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
    const int fd = abrirArquivoComum(QFile::encodeName(path), maxBytes, &why);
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
    const int fd = abrirArquivoComum(QFile::encodeName(path), maxBytes, &why);
    if (fd >= 0) {
        ::close(fd);
    }
    return why;
}

bool lerArquivoSemLink(const QByteArray& path, qint64 maxBytes, QByteArray* out, QString* why) {
    const int fd = abrirArquivoComum(path, maxBytes, why, O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    out->clear();
    const bool read = lerAteOLimite(fd, maxBytes, out, why);
    ::close(fd);
    return read;
}

}  // namespace r08report::limites

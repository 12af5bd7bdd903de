#include "OutputFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>

namespace core {

namespace {

// True when the name holds something that exists and is not a regular file (symbolic links followed).
bool existsAndIsNotARegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of bytes to a descriptor. A reader that has gone away gives EPIPE
// (in error) instead of ending the process with SIGPIPE: the signal is held while
// writing, and the one the write raised is taken back.
bool writeAll(int fd, const QByteArray& bytes, int* error) {
    // SIGPIPE is held while writing, and the one the write raised is taken back.
    sigset_t pipe;
    sigset_t previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    const bool pending = [&] {
        sigset_t waiting;
        sigpending(&waiting);
        return sigismember(&waiting, SIGPIPE) == 1;
    }();
    qsizetype done = 0;
    *error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *error = n < 0 ? errno : EIO;
            break;
        }
        done += n;
    }
    if (*error == EPIPE && !pending) {
        const timespec now{0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return *error == 0;
}

}  // namespace

bool writeWhole(QIODevice& out, const QByteArray& bytes, QString* error) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const int cause = errno;
            const QString why = out.errorString();
            *error = why.isEmpty() || why == QLatin1String("Unknown error") ? systemError(cause) : why;
            return false;
        }
        done += n;
    }
    return true;
}

bool Spool::open(QString* error) {
    clear();
    m_temporary = std::make_unique<UnnamedTemporaryFile>();
    if (!m_temporary->isOpen()) {
        *error = m_temporary->errorString();
        m_temporary.reset();
        return false;
    }
    // Unbuffered: a write that fails (a full temporary folder) says why at once.
    m_file.open(m_temporary->descriptor(), QIODevice::ReadWrite | QIODevice::Unbuffered,
                QFileDevice::DontCloseHandle);
    return true;
}

bool Spool::sendEach(const std::function<bool(const QByteArray& piece)>& send) {
    constexpr qint64 kPiece = 1 << 20;
    if (!m_file.isOpen() || !m_file.seek(0)) {
        return false;
    }
    while (!m_file.atEnd()) {
        const QByteArray piece = m_file.read(kPiece);
        if (piece.isEmpty() || !send(piece)) {
            return false;
        }
    }
    return true;
}

void Spool::clear() {
    m_file.close();
    m_temporary.reset();
}

OutputFile::OutputFile(QString path) : m_path(std::move(path)) {}

OutputFile::~OutputFile() {
    cancel();
}

bool OutputFile::open(QString* error) {
    if (existsAndIsNotARegularFile(m_path)) {
        // Written into as it is: no temporary file beside a device, no rename over it.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *error = systemError(errno);
            return false;
        }
        m_node = std::make_unique<QFile>();
        m_node->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
        if (!m_spool.open(error)) {
            m_node.reset();
            return false;
        }
        return true;
    }
    m_file = std::make_unique<QSaveFile>(m_path);
    // Unbuffered: a write that fails (a full disk) says why at once, with the system's reason.
    if (m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return true;
    }
    *error = m_file->errorString();
    m_file.reset();
    return false;
}

QIODevice& OutputFile::device() {
    if (m_file) {
        return *m_file;
    }
    return m_spool.device();
}

bool OutputFile::commit(QString* error) {
    if (m_file) {
        const bool committed = m_file->commit();
        if (!committed) {
            *error = m_file->errorString();
        }
        m_file.reset();
        return committed;
    }
    if (!m_node) {
        *error = QStringLiteral("o arquivo não foi aberto");
        return false;
    }
    int failure = 0;
    const int fd = int(m_node->handle());
    const bool written = m_spool.sendEach([&](const QByteArray& piece) { return writeAll(fd, piece, &failure); });
    m_node.reset();
    m_spool.clear();
    if (!written) {
        *error = failure == EPIPE ? QStringLiteral("o leitor fechou antes do fim; o que recebeu está incompleto (%1)")
                                        .arg(systemError(failure))
                                  : systemError(failure);
    }
    return written;
}

void OutputFile::cancel() {
    if (m_file) {
        m_file->cancelWriting();
        m_file->commit();
        m_file.reset();
    }
    m_node.reset();
    m_spool.clear();
}

bool OutputFile::write(const QString& path, const std::function<bool(QIODevice& out, QString* error)>& writer,
                       QString* error) {
    OutputFile file(path);
    QString why;
    if (!file.open(&why)) {
        *error = why;
        return false;
    }
    if (!writer(file.device(), &why)) {
        *error = why.isEmpty() ? file.device().errorString() : why;
        file.cancel();
        return false;
    }
    if (!file.commit(&why)) {
        *error = why;
        return false;
    }
    return true;
}

}  // namespace core

#include "OutputTarget.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ReportOptions.h"
#include "ReportRun.h"

namespace r08report {

namespace {

// True when the name holds something that exists and is not a regular file (symbolic links followed).
bool existsAndIsNotARegularFile(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Writes all of bytes to fd. A reader that has gone away gives EPIPE instead of ending the process
// with SIGPIPE: the signal is held while writing and the one the write raised is taken back.
bool writeAll(int fd, const QByteArray& bytes, int* error) {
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

bool OutputTarget::open(const QString& saida, QString* message) {
    m_saida = saida;
    if (!saida.isEmpty() && saida != u"-" && existsAndIsNotARegularFile(saida)) {
        // Written into as it is: no temporary file beside a device, no rename over it.
        const int fd = ::open(QFile::encodeName(saida).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *message = QStringLiteral("não foi possível gravar %1 (%2)")
                           .arg(saida, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_node = std::make_unique<QFile>();
        m_node->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    } else if (!saida.isEmpty() && saida != u"-") {
        m_file = std::make_unique<QSaveFile>(saida);
        if (!m_file->open(QIODevice::WriteOnly)) {
            *message = QStringLiteral("não foi possível gravar %1: %2").arg(saida, m_file->errorString());
            return false;
        }
        return true;
    }
    m_buffer.open(QIODevice::WriteOnly);
    return true;
}

QIODevice& OutputTarget::device() {
    if (m_file) {
        return *m_file;
    }
    return m_buffer;
}

int OutputTarget::finish(QIODevice& out, QString* message) {
    if (m_file) {
        if (!m_file->commit()) {
            *message = QStringLiteral("não foi possível gravar %1: %2").arg(m_saida, m_file->errorString());
            return kFailure;
        }
        return kWritten;
    }
    if (m_node) {
        int error = 0;
        if (!writeAll(int(m_node->handle()), m_buffer.data(), &error)) {
            *message = error == EPIPE
                           ? QStringLiteral("não foi possível gravar %1: o leitor fechou antes do fim; o que "
                                            "recebeu está incompleto (%2)")
                                 .arg(m_saida, QString::fromLocal8Bit(std::strerror(error)))
                           : QStringLiteral("não foi possível gravar %1 (%2)")
                                 .arg(m_saida, QString::fromLocal8Bit(std::strerror(error)));
            return kFailure;
        }
        m_node->close();
        return kWritten;
    }
    return m_saida == u"-" ? writeStandardOutput(out, m_buffer.data(), message) : kWritten;
}

}  // namespace r08report

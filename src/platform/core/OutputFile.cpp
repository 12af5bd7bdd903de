#include "OutputFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "TemporaryFiles.h"

namespace core {

namespace {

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

// A hidden name beside the target, with a random part: ".NAME.1a2b3c4d5e6f".
QByteArray asideName(const QString& target) {
    return "." + QFile::encodeName(target) + "." +
           QByteArray::number(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 16);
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

QString nodeRefusal(unsigned mode) {
    const auto kind = [mode] {
        switch (mode & S_IFMT) {
            case S_IFIFO:
                return QStringLiteral("um pipe com nome");
            case S_IFCHR:
            case S_IFBLK:
                return QStringLiteral("um dispositivo");
            case S_IFSOCK:
                return QStringLiteral("um socket");
            case S_IFDIR:
                return QStringLiteral("uma pasta");
            default:
                return QStringLiteral("algo que não é um arquivo comum");
        }
    };
    return QStringLiteral("já existe com esse nome %1, que não é aberto nem substituído").arg(kind());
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

OutputFile::OutputFile(QString path, Nodes nodes) : m_path(std::move(path)), m_nodes(nodes) {}

OutputFile::~OutputFile() {
    cancel();
}

bool OutputFile::open(QString* error) {
    const QByteArray name = QFile::encodeName(m_path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        return openAside(0666, error);
    }
    if (S_ISLNK(entry.st_mode)) {
        // A link to a node that is not a regular file (/dev/stdout, a pipe) is that node, when
        // nodes are written into; a link to anything else is replaced, never written through.
        struct stat target {};
        if (m_nodes == Nodes::WriteInto && ::stat(name.constData(), &target) == 0 && !S_ISREG(target.st_mode) &&
            !S_ISDIR(target.st_mode)) {
            bool regular = false;
            if (openNode(error, &regular) || !regular) {
                return m_node != nullptr;
            }
        }
        return openAside(0666, error);
    }
    if (S_ISDIR(entry.st_mode)) {
        *error = systemError(EISDIR);
        return false;
    }
    if (!S_ISREG(entry.st_mode)) {
        if (m_nodes == Nodes::Refuse) {
            *error = nodeRefusal(entry.st_mode);
            return false;
        }
        bool regular = false;
        if (openNode(error, &regular) || !regular) {
            return m_node != nullptr;
        }
    }
    // The file written again keeps the permissions of the one it replaces.
    return openAside(int(entry.st_mode & 07777), error);
}

// The node under the name, opened as it is (a named pipe waits here for its reader). When what was
// opened turns out to be a regular file (the name changed since it was looked at), it is closed
// unwritten and regular says so.
bool OutputFile::openNode(QString* error, bool* regular) {
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ::close(fd);
        *regular = true;
        return false;
    }
    m_node = std::make_unique<QFile>();
    m_node->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    if (!m_spool.open(error)) {
        m_node.reset();
    }
    return true;
}

// A file without a name in the target's folder (O_TMPFILE), so that nothing is left however the
// process ends; where the file system has none, a hidden name beside the target.
bool OutputFile::openAside(int mode, QString* error) {
    const QFileInfo info(m_path);
    m_folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        *error = systemError(errno);
        return false;
    }
    int fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        do {
            m_asideName = asideName(info.fileName());
            fd = ::openat(m_folder, m_asideName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EEXIST);
    }
    if (fd < 0) {
        *error = systemError(errno);
        m_asideName.clear();
        ::close(m_folder);
        m_folder = -1;
        return false;
    }
    if (mode != 0666) {
        ::fchmod(fd, mode_t(mode & 0777));
    }
    m_file = std::make_unique<QFile>();
    // Unbuffered: a write that fails (a full disk) says why at once, with the system's reason.
    m_file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    return true;
}

// The complete file aside takes the target's name: given a fresh name first (the unnamed file), then
// renamed over the target, which replaces whatever is there (a link itself, never its target).
bool OutputFile::nameAside(QString* error) {
    const QByteArray target = QFile::encodeName(QFileInfo(m_path).fileName());
    const int fd = int(m_file->handle());
    if (::fsync(fd) != 0) {
        *error = systemError(errno);
        return false;
    }
    const TemporaryNameWindow window;
    if (m_asideName.isEmpty()) {
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = asideName(QFileInfo(m_path).fileName());
            if (::linkat(fd, "", m_folder, name.constData(), AT_EMPTY_PATH) == 0 ||
                (errno != EEXIST &&
                 ::linkat(AT_FDCWD, proc.constData(), m_folder, name.constData(), AT_SYMLINK_FOLLOW) == 0)) {
                m_asideName = name;
                break;
            }
            if (errno != EEXIST) {
                *error = systemError(errno);
                return false;
            }
        }
        if (m_asideName.isEmpty()) {
            *error = systemError(EEXIST);
            return false;
        }
    }
    if (::renameat(m_folder, m_asideName.constData(), m_folder, target.constData()) != 0) {
        *error = systemError(errno);
        ::unlinkat(m_folder, m_asideName.constData(), 0);
        m_asideName.clear();
        return false;
    }
    m_asideName.clear();
    return true;
}

QIODevice& OutputFile::device() {
    if (m_file) {
        return *m_file;
    }
    return m_spool.device();
}

bool OutputFile::commit(QString* error) {
    if (m_file) {
        const bool committed = nameAside(error);
        cancel();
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
    if (!m_asideName.isEmpty() && m_folder >= 0) {
        ::unlinkat(m_folder, m_asideName.constData(), 0);
        m_asideName.clear();
    }
    m_file.reset();
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
    m_node.reset();
    m_spool.clear();
}

bool OutputFile::write(const QString& path, const std::function<bool(QIODevice& out, QString* error)>& writer,
                       QString* error, Nodes nodes) {
    OutputFile file(path, nodes);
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

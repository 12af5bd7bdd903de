/*
 * Takes a non-blocking exclusive flock on the folder's own descriptor, and sorts what a path names
 * by lstat, so that a link is told apart from what it points to.
 */
#include "FolderGuard.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OutputFile.h"

namespace r08report::pasta {

FolderLock::~FolderLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool FolderLock::take(const QString& folder, QString* why) {
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    *why = errno == EWOULDBLOCK ? QStringLiteral("outro r08-report está arquivando nesta pasta; tente de novo quando "
                                                 "ele terminar")
                                : QString::fromLocal8Bit(std::strerror(errno));
    ::close(m_fd);
    // Back to -1, so that the destructor does not close the same number a second time, when
    // another open may already have received it.
    m_fd = -1;
    return false;
}

// Only Other writes refusal; the three other results leave it as it was.
Entry entryAt(const QString& path, QString* refusal) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return Entry::Missing;
    }
    if (S_ISREG(st.st_mode)) {
        return Entry::Regular;
    }
    if (S_ISLNK(st.st_mode)) {
        return Entry::Link;
    }
    *refusal = core::nodeRefusal(st.st_mode);
    return Entry::Other;
}

}  // namespace r08report::pasta

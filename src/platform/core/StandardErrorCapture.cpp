/*
 * Points descriptor 2 at an anonymous memory file while the object lives and puts the old target
 * back at the end. This acts on the whole process, so other threads' output is caught too, and
 * nested captures must end in reverse order.
 */
#include "StandardErrorCapture.h"

#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace core {

StandardErrorCapture::StandardErrorCapture() {
    // Text still buffered belongs to the old target, so it goes out before the switch.
    std::fflush(stderr);
    m_capture = memfd_create("stderr-capture", MFD_CLOEXEC);
    m_saved = m_capture < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved < 0 || dup2(m_capture, STDERR_FILENO) < 0) {
        // Nothing captured: the library's lines go where they always went.
        if (m_saved >= 0) {
            close(m_saved);
            // The value -1 tells text() and the destructor that nothing was redirected.
            m_saved = -1;
        }
    }
}

StandardErrorCapture::~StandardErrorCapture() {
    if (m_saved >= 0) {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
    }
    if (m_capture >= 0) {
        close(m_capture);
    }
}

QString StandardErrorCapture::text() const {
    if (m_saved < 0) {
        return {};
    }
    std::fflush(stderr);
    QByteArray bytes;
    char chunk[4096];
    for (off_t at = 0;;) {
        // Descriptor 2 shares this file's offset; a plain read would move the place where the next
        // message is written.
        const ssize_t n = pread(m_capture, chunk, sizeof chunk, at);
        if (n <= 0 || bytes.size() > 64 * 1024) {
            break;
        }
        bytes.append(chunk, qsizetype(n));
        at += n;
    }
    return QString::fromLocal8Bit(bytes).simplified();
}

}  // namespace core

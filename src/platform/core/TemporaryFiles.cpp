#include "TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

namespace core {

namespace {

constexpr int kTerminatingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The open windows (low 16 bits) and a signal that came while one was open (above): one word,
// so that the handler and a closing window never both miss the signal.
std::atomic<unsigned> g_windows{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
constexpr unsigned kDepthMask = 0xffff;
constexpr int kSignalShift = 16;

int pendingSignal(unsigned state) {
    return int(state >> kSignalShift);
}

// The default action of the signal, raised again: the process ends with the status a shell
// and a service manager expect of it. Async-signal-safe.
[[noreturn]] void endWithSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);  // inside the handler it waits for the unblock below
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    _exit(128 + signal);
}

extern "C" void onTerminatingSignal(int signal) {
    const int savedErrno = errno;
    unsigned state = g_windows.load();
    while ((state & kDepthMask) != 0) {
        if (pendingSignal(state) != 0 ||
            g_windows.compare_exchange_weak(state, state | unsigned(signal) << kSignalShift)) {
            errno = savedErrno;
            return;  // the last window to close ends the process
        }
    }
    endWithSignal(signal);
}

}  // namespace

TemporaryNameWindow::TemporaryNameWindow() {
    g_windows.fetch_add(1);
}

TemporaryNameWindow::~TemporaryNameWindow() {
    const unsigned state = g_windows.fetch_sub(1) - 1;
    if ((state & kDepthMask) == 0 && pendingSignal(state) != 0) {
        endWithSignal(pendingSignal(state));
    }
}

void endOnSignalsLeavingNoTemporaryFiles() {
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kTerminatingSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : kTerminatingSignals) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (previous.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

int createUnnamedFile(const QByteArray& folder) {
    // O_EXCL: the file can never be given a name afterwards either.
    int fd = open(folder.constData(), O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray name = folder + "/r08-XXXXXX";
        const TemporaryNameWindow window;
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            unlink(name.constData());
        }
    }
    return fd;
}

UnnamedTemporaryFile::UnnamedTemporaryFile() : m_fd(createUnnamedFile(QFile::encodeName(QDir::tempPath()))) {
    if (m_fd < 0) {
        m_error = qt_error_string(errno);
    }
}

UnnamedTemporaryFile::~UnnamedTemporaryFile() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

FILE* UnnamedTemporaryFile::openForReading() const {
    const int copy = dup(m_fd);
    if (copy < 0) {
        return nullptr;
    }
    FILE* stream = fdopen(copy, "rb");
    if (stream == nullptr) {
        close(copy);
        return nullptr;
    }
    // The copy shares the offset, which the writer left at the end.
    rewind(stream);
    return stream;
}

QString UnnamedTemporaryFile::procPath() const {
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(m_fd);
    return access(path.constData(), F_OK) == 0 ? QString::fromLatin1(path) : QString();
}

}  // namespace core

#pragma once

#include <cstdio>

#include <QByteArray>
#include <QString>

namespace core {

// A file in the temporary folder (TMPDIR) that never has a name: it is gone as
// soon as its descriptor is closed, however the process ends, even by SIGKILL.
// Made with O_TMPFILE; on a file system without it, created and unlinked at
// once while the terminating signals wait (TemporaryNameWindow).
class UnnamedTemporaryFile {
public:
    UnnamedTemporaryFile();
    ~UnnamedTemporaryFile();
    UnnamedTemporaryFile(const UnnamedTemporaryFile&) = delete;
    UnnamedTemporaryFile& operator=(const UnnamedTemporaryFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // Why it could not be created.
    QString errorString() const { return m_error; }
    // A stream reading the file from its start, on a descriptor of its own (the
    // caller closes it); null when none can be made.
    FILE* openForReading() const;
    // A name the file can be opened by in this process (/proc/self/fd/N), for
    // libraries that write to a file name only; empty where /proc is missing.
    QString procPath() const;

private:
    int m_fd = -1;
    QString m_error;
};

// A new file without a name in `folder`, open for reading and writing (as UnnamedTemporaryFile
// makes it); -1 with errno set when none can be made.
int createUnnamedFile(const QByteArray& folder);

// While one lives, SIGTERM, SIGINT and SIGHUP wait: for code in which a library
// gives a temporary file a name for a moment (created, then unlinked). A signal
// that came meanwhile ends the process as the last window closes.
class TemporaryNameWindow {
public:
    TemporaryNameWindow();
    ~TemporaryNameWindow();
    TemporaryNameWindow(const TemporaryNameWindow&) = delete;
    TemporaryNameWindow& operator=(const TemporaryNameWindow&) = delete;
};

// For programs: SIGTERM, SIGINT and SIGHUP end the process with the signal's own
// status (the default action, raised again), but never while a temporary file
// is named (see TemporaryNameWindow). The handler is async-signal-safe.
void endOnSignalsLeavingNoTemporaryFiles();

}  // namespace core

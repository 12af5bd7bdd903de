#pragma once

#include <functional>
#include <memory>

#include <QFile>
#include <QString>

#include "TemporaryFiles.h"

class QIODevice;
class QSaveFile;

namespace core {

// What goes to a pipe, a device or standard output, held until it is complete in
// a temporary file without a name (never as a copy in memory) and then sent on in
// pieces: a reader gets a whole document or, when the writing fails, nothing.
class Spool {
public:
    // False (why in error) when no temporary file can be made.
    bool open(QString* error);
    QIODevice& device() { return m_file; }
    // Each piece of what was written, in order, to send; false as soon as send refuses one.
    bool sendEach(const std::function<bool(const QByteArray& piece)>& send);
    void clear();

private:
    std::unique_ptr<UnnamedTemporaryFile> m_temporary;
    QFile m_file;
};

// A file that a saved document is written to, the one way every save of the
// module writes a file. A regular file (or a new one) is written aside and takes
// its name only once complete, so that a failure leaves no half-written file and
// an older file of that name untouched. Anything else that exists under the name
// (a named pipe, a device such as /dev/null or a terminal) is never replaced: it
// is opened as it is and receives the document once the document is complete
// (held meanwhile in a Spool).
class OutputFile {
public:
    explicit OutputFile(QString path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& path() const { return m_path; }
    // Opens the file now (a named pipe waits here for its reader); false (why in
    // error) when it cannot be written.
    bool open(QString* error);
    // What the document is written into.
    QIODevice& device();
    // The written file takes its name, or the node receives the document; false
    // (why in error) when it cannot.
    bool commit(QString* error);
    // Nothing written is kept (also what destruction does before a commit).
    void cancel();

    // Opens, writes and commits in one: false (why in error) leaves nothing behind.
    static bool write(const QString& path, const std::function<bool(QIODevice& out, QString* error)>& writer,
                      QString* error);

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;  // a regular file
    std::unique_ptr<QFile> m_node;      // a node that is not a regular file
    Spool m_spool;                      // what goes to the node
};

// Writes all of bytes to a device: a short write (a disk that fills) is followed by
// another, so that the failure comes with the system's reason. False (why in error).
bool writeWhole(QIODevice& out, const QByteArray& bytes, QString* error);

}  // namespace core

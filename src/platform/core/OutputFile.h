#pragma once

#include <functional>
#include <memory>

#include <QFile>
#include <QString>

#include "TemporaryFiles.h"

class QIODevice;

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
// module writes a file. A regular file (or a new one) is written aside, in a file
// without a name in the same folder, and takes its name only once complete, so
// that a failure leaves no half-written file and an older file of that name
// untouched. A symbolic link under the name is replaced by the file, never
// written through: its target stays as it is. Anything else that exists under the
// name (a named pipe, a device such as /dev/null or a terminal, also reached
// through a link such as /dev/stdout) is never replaced: it is opened as it is and
// receives the document once the document is complete, or, for Nodes::Refuse, it
// is neither opened nor replaced and the file fails.
class OutputFile {
public:
    // What becomes of a node that is not a regular file under the name.
    enum class Nodes {
        WriteInto,  // opened and written into (a named pipe waits for its reader)
        Refuse,     // never opened: an unattended writer must not block on a pipe or write to a device
    };

    explicit OutputFile(QString path, Nodes nodes = Nodes::WriteInto);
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
                      QString* error, Nodes nodes = Nodes::WriteInto);

private:
    bool openAside(int mode, QString* error);
    bool openNode(QString* error, bool* regular);
    bool nameAside(QString* error);

    QString m_path;
    Nodes m_nodes;
    int m_folder = -1;               // the folder the file is written aside in
    QByteArray m_asideName;          // the aside file's name where it must have one from the start
    std::unique_ptr<QFile> m_file;   // the file written aside
    std::unique_ptr<QFile> m_node;   // a node that is not a regular file
    Spool m_spool;                   // what goes to the node
};

// Why a writer that refuses nodes leaves alone what is under the name, by its mode (st_mode):
// "já existe com esse nome um pipe com nome, que não é aberto nem substituído".
QString nodeRefusal(unsigned mode);

// Writes all of bytes to a device: a short write (a disk that fills) is followed by
// another, so that the failure comes with the system's reason. False (why in error).
bool writeWhole(QIODevice& out, const QByteArray& bytes, QString* error);

}  // namespace core

#pragma once

#include <memory>

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QString>

class QIODevice;

namespace r08report {

// Where --saida writes. A regular file (or a new one) is written aside and takes
// its name only once complete, so it appears whole or not at all. Anything else
// that exists under the name (a named pipe, a device such as /dev/null or a
// terminal) is never replaced: it is opened as it is and receives the output
// once the output is complete, as standard output ("-") does. Without --saida
// the output is kept in memory and goes nowhere.
class OutputTarget {
public:
    // Opens the target now, so that one that cannot be written fails before any database work
    // (a named pipe waits here for its reader). False with the message when it cannot be opened.
    bool open(const QString& saida, QString* message);

    // What the report is written into.
    QIODevice& device();

    // Once the report is written: the file takes its name, or the bytes go to the node or to standard
    // output (out). Returns kWritten or the exit code of the failure, with its message.
    int finish(QIODevice& out, QString* message);

private:
    QString m_saida;
    std::unique_ptr<QSaveFile> m_file;  // a regular file
    std::unique_ptr<QFile> m_node;      // a node that is not a regular file
    QBuffer m_buffer;                   // what goes to a node or to standard output
};

}  // namespace r08report

#pragma once

#include <memory>

#include <QBuffer>
#include <QString>

#include "OutputFile.h"

class QIODevice;

namespace r08report {

// Where --saida writes: a file through the module's one way of writing files
// (core::OutputFile: a regular file appears whole or not at all, a pipe or a
// device is written into and never replaced), or standard output ("-"), which
// receives the output once it is complete (held meanwhile in a file without a
// name). Without --saida the output goes nowhere.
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
    std::unique_ptr<core::OutputFile> m_file;
    core::Spool m_standardOutput;  // what goes to standard output
    QBuffer m_nowhere;             // without --saida
};

}  // namespace r08report

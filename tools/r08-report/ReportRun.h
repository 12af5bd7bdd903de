#pragma once

#include <QString>

#include "ReportOptions.h"

class QByteArray;
class QIODevice;
class QTextStream;

namespace r08report {

// Writes bytes to standard output (out, unbuffered; closed when the process got
// none): kWritten, or the exit code of the failure with its message.
int writeStandardOutput(QIODevice& out, const QByteArray& bytes, QString* message);

// Runs report R08 as its screen would, with no one at the screen: opens the module's
// session with the connection text, builds the screen from the options and does what
// View does (the report laid out and written, with its evidence in the metadata) or
// presses Print; or checks archives; or archives a folder (ArchiveBatch.h). Failures
// end as lines on err and an exit code. out receives the PDF written to "-", the
// fingerprint and the checks' lines. progress: report the pages on err while they are
// laid out and written.
int run(const ReportOptions& options, const QString& connectionText, QTextStream& err, QIODevice& out,
        bool progress);

}  // namespace r08report

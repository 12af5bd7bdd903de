#pragma once

#include <QString>

#include "ReportOptions.h"

class QByteArray;
class QIODevice;
class QTextStream;

namespace r08report {

// Runs report R08 as a user of the module's window would, with no one at the
// screen: opens the module's session with the connection text, shows the
// report window of the chosen version (its show handler runs), sets the line,
// the date, the filters and the check boxes, and then does what View does
// before its preview (the report laid out and written as PDF, with its evidence
// in the metadata) or presses Print. Message boxes are recorded and end as lines
// on err and an exit code. out receives the PDF written to "-" and the
// fingerprint. progress: report the pages on err while they are laid out and written.
// Writes bytes to standard output (out, unbuffered; closed when the process got
// none): kWritten, or the exit code of the failure with its message.
int writeStandardOutput(QIODevice& out, const QByteArray& bytes, QString* message);

int run(const ReportOptions& options, const QString& connectionText, QTextStream& err, QIODevice& out,
        bool progress);

}  // namespace r08report

#pragma once

#include <memory>

#include <QString>

#include "ConnectionText.h"
#include "R08Archive.h"
#include "R08ArchivePages.h"
#include "R08Generation.h"
#include "ReportOptions.h"

class QTextStream;
namespace data {
class Connection;
}

// What r08-report's single run and its batches share: a connection set up as the
// module's, a generation's errors as the command's, an archive read and compared
// with the report generated again. Each runs on the connection it is given.
namespace r08report {

extern const QString kProgram;
extern const QString kNoDataMessage;

// An error that ends the run (or a batch's file) with its exit code; the message is already a full line's text.
struct Stop {
    int code;
    QString message;
};

// A connection to the plant database set up as the module sets up its own (role,
// language settings, company at every connect); it connects on its first statement.
void configure(data::Connection& connection, const ConnectionText& text);

// Pages on a terminal, overwritten on one line.
class Progress {
public:
    Progress(QTextStream& err, bool enabled) : m_err(err), m_enabled(enabled) {}
    ~Progress();
    void show(const QString& text);

private:
    QTextStream& m_err;
    bool m_enabled;
    bool m_shown = false;
};

QString linhaTexto(double id);
// The message as one line, for the scripts that read them, without the password.
QString umaLinha(QString message, const QString& password);

// The screen the options describe for a line and day: their lists, one memo line
// each, and their check boxes.
r08::Screen screenOf(const ReportOptions& options, double linha, const QDate& dataAbate);
// The screen generated on its generation. Stop with code 3 when the line, date and
// filters have no mapping, with code 2 for a value of the screen that is not what it
// must be (a line that is not the session's, a list value).
r08::Result generate(r08::Generation& generation, const r08::Screen& tela, const r08::GenerationOptions& options);
// Pages to be saved: their emission fixed at the start, the moment the file's metadata states.
r08::GenerationOptions forSaving(Progress& progress);
// The program as the saved files name it.
QString creator();
// The company must be one the login may use.
void checkCompany(data::Connection& connection, const QString& company, const QString& userName);
// A generation of the report of a version on a connection (Stop, code 2, for a version
// there is none of).
std::unique_ptr<r08::Generation> openGeneration(int versao, data::Connection& connection);

// An archive read for checking: its pages and its identification, whose seal, metadata
// and filters hold. Unreadable (why) when it cannot be checked.
struct Archive {
    QString file;
    r08::ShownPdf pdf;
    r08::Identification id;
};
struct Unreadable {
    QString why;
};
Archive readArchive(const QString& file);
// The same for a file read already (shown: its name for people).
Archive readArchive(const QString& shown, const QByteArray& bytes);
// "--verificar: FILE não pode ser verificado: why", code 2.
Stop cannotCheck(const QString& file, const QString& why);

// The archive against the report generated again (from the archive's screen, at its
// moment of generation) and written by the same writer.
r08::Verification compareWithGeneration(r08::Generation& generation, const Archive& archive, Progress& progress);
// The archive of a day that has no mapping now: every chamber, the summary and every page gone.
r08::Verification allGone(const Archive& archive);

// Checks an archive on the generation withGeneration(versao, company, action) gives.
template <typename WithGeneration>
r08::Verification checkArchive(const Archive& archive, WithGeneration withGeneration, Progress& progress) {
    r08::Verification result;
    try {
        withGeneration(archive.id.versao, archive.id.empresa, [&](r08::Generation& generation) {
            result = compareWithGeneration(generation, archive, progress);
            return int(kWritten);
        });
    } catch (const Stop& stop) {
        if (stop.code != kNoData) {
            throw;
        }
        result = allGone(archive);
    }
    return result;
}

}  // namespace r08report

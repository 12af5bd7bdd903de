#pragma once

#include <memory>

#include <QString>

#include "R08Archive.h"
#include "ConnectionText.h"
#include "R08ArchivePages.h"
#include "ReportOptions.h"

class QTextStream;
namespace data {
class Connection;
class SessionWork;
}
namespace report {
class Document;
}
namespace r08 {
class R08Report;
struct Screen;
}  // namespace r08

// The steps of r08-report that a single run and a batch share: a report prepared
// and laid out on a database session, an archive read and compared with the report
// generated again. None of them touches the module's session object: each runs
// on the report's own connection.
namespace r08report {

extern const QString kProgram;
extern const QString kNoDataMessage;

// An error that ends the run (or a batch's file) with its exit code; the message is already a full line's text.
struct Stop {
    int code;
    QString message;
};

// The module's session object for the run, connected as DBSyncXE connects it,
// and let go with the run as a host's LibExit lets it go.
class Session {
public:
    explicit Session(const ConnectionText& text);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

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

// The line must be one of the session's, as the screen's list offers them (else Stop, code 2).
void chooseLine(r08::R08Report& relatorio, double id);
// The screen the options describe for a line and day: their lists, one memo line
// each, and their check boxes.
r08::Screen screenOf(const ReportOptions& options, double linha, const QDate& dataAbate);
// What View and Print share; Stop with code 3 when the line, date and filters have no mapping,
// with code 2 for a value of the screen that is not what it must be.
void prepare(r08::R08Report& relatorio, const r08::Screen& tela);
// Lays the report out a page at a time, as the preview does. The pages stand
// only when every row came from the session the work began on.
std::shared_ptr<report::Document> layOut(r08::R08Report& relatorio, const data::SessionWork& session,
                                         Progress& progress);
// The same for pages to be saved: their emission is fixed at this moment, the one the
// saved file's metadata states.
std::shared_ptr<report::Document> layOutForSaving(r08::R08Report& relatorio, const data::SessionWork& session,
                                                  Progress& progress);
// The program as the saved files name it.
QString creator();
// The company must be one the login may use, on the connection the module's routines run on.
void checkCompany(const QString& company, const QString& userName);
// The report of a version on a connection, its screen opened as the window opens it
// (Stop, code 2, for a version there is none of).
std::unique_ptr<r08::R08Report> openReport(int versao, data::Connection& connection);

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

// The archive against the report generated again on relatorio (prepared from the archive's
// parameters at its moment of generation) and written by the same writer.
r08::Verification compareWithGeneration(r08::R08Report& relatorio, const data::SessionWork& session,
                                        const Archive& archive, Progress& progress);
// The archive of a day that has no mapping now: every chamber, the summary and every page gone.
r08::Verification allGone(const Archive& archive);

// Checks an archive on the report withReport(versao, company, action) gives.
template <typename WithReport>
r08::Verification checkArchive(const Archive& archive, WithReport withReport, Progress& progress) {
    r08::Verification result;
    try {
        withReport(archive.id.versao, archive.id.empresa,
                   [&](r08::R08Report& relatorio, const data::SessionWork& session) {
                       result = compareWithGeneration(relatorio, session, archive, progress);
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

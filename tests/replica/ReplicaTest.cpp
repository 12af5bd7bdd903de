// The module on a PostgreSQL hot standby (./run replica) and on a read-only login:
// the screen's lists reach the statements without a write, and the report reads
// what it reads on the primary.
#include <QDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Clock.h"
#include "CloseDialogHelper.h"
#include "Dataset.h"
#include "Error.h"
#include "GTestQt.h"
#include "LookupDialogs.h"
#include "MessageBox.h"
#include "ModuleSession.h"
#include "Query.h"
#include "R08FixtureDay.h"
#include "Standby.h"
#include "StatementLog.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV7.h"
#include "U_ZANTO7.h"
#include "report/viewer/Viewer.h"

namespace {

// What a failed write on a read-only server logs, and what any failure logs.
bool failureLine(const QString& line) {
    // Either text alone marks a line, and the match is case-sensitive, so a refused write counts
    // by its wording even if the severity is not spelled " ERROR: ".
    return line.contains(QLatin1String("read-only transaction")) || line.contains(QLatin1String(" ERROR: "));
}

// The mark is a position taken earlier from logEnd(), so callers take it just before the work they
// judge; failures that other tests left in the standby's log then stay out. The lines keep the
// log's order.
QStringList failuresSince(qint64 mark) {
    QStringList found;
    for (const QString& line : testdb::standby().logSince(mark)) {
        if (failureLine(line)) {
            found << line;
        }
    }
    return found;
}

// A statement that writes rows or objects (the scratch routines' reads and settings do not).
bool writes(const QString& statement) {
    // Only the first word of the statement decides, so SELECT 'insert' is no write, and the
    // closing \b keeps a longer word such as CREATED from matching CREATE. The expression is
    // static because it is used once for each logged statement.
    static const QRegularExpression write(
        QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|MERGE|TRUNCATE|CREATE|ALTER|DROP|COPY)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return write.match(statement).hasMatch();
}

// Every row of a key as text, in the order the statements read them (a report's
// filter caption joins them so).
QStringList scratchRows(int key) {
    // This reads over mainConnection(), and fillLists calls it while its session is still up, so
    // the rows are read back in the session that filled them.
    data::Query q(mainConnection());
    // Joining a letter to a NULL gives NULL, so COALESCE passes over the empty columns and the
    // letter tells which one held the value: a row with only caracter = 'x' gives "Cx", and a row
    // with all three NULL gives "-". The lists are compared in order, so a change of order fails
    // the test as well.
    q.setSql(QStringLiteral("SELECT COALESCE('N' || numero::text, 'D' || data::text, 'C' || caracter, '-') "
                            "FROM ZANTO.CLAUSULA_IN WHERE CHAVE = %1")
                 .arg(key));
    data::Dataset rows;
    q.fetchInto(rows);
    QStringList values;
    for (rows.first(); !rows.eof(); rows.next()) {
        values << rows.field(0).asString();
    }
    return values;
}

// ReadOnlyLogin stays on the primary but has its role's transactions read-only by default; Standby
// is another server, where every transaction is read-only.
enum class Server { Primary, ReadOnlyLogin, Standby };

// What one run leaves to compare: key 1 filled value by value, key 3 filled by one list call, key
// 6 emptied, the SQLSTATE of the over-long text and the statements the server logged for the
// session.
struct ListsRead {
    bool readOnly = false;
    QStringList key1, key3, key6;
    QString tooLongState;
    QStringList statements;
};

// The scratch protocol as the report runs it, on one server, by a login whose statements are logged.
ListsRead fillLists(Server server) {
    // The login is declared before the session, so at the end of the function the session is
    // destroyed first and the login after it.
    testdb::LoggedLogin login;
    testdb::Connection admin;
    // PostgreSQL applies a role's settings when a session starts, so this must run before
    // ModuleSession logs in. The RESET for the other two servers also clears a setting left by a
    // run that ended early.
    admin.exec(server == Server::ReadOnlyLogin
                   ? QStringLiteral("ALTER ROLE r08_probe SET default_transaction_read_only = on")
                   : QStringLiteral("ALTER ROLE r08_probe RESET default_transaction_read_only"));
    // The role and its settings are changed on the primary and reach the standby only by replay,
    // so a login there before the replay could find the old state.
    if (server == Server::Standby) {
        testdb::standby().waitForReplay();
    }
    ModuleSession session(QStringLiteral("1"), login.name, login.password);
    // The session is pointed at the standby before the first list statement, so everything from
    // DeleteClausulaIn(1) on runs there.
    if (server == Server::Standby) {
        session.connection().setDatabase(testdb::standby().serverName(testdb::settings().database));
    }
    // Values that a trip through text could spoil: 0.1 has no exact binary form, 23:59:59.600
    // would fall on the next day if rounded to seconds, one date is null, and the texts hold
    // quotes, braces, a backslash, a trailing blank and a line break. The second 12 shows that
    // duplicates are kept: nine values must give nine rows.
    const QList<TaggedValue> values{
        TaggedValue::int32(12),
        TaggedValue::currency(123456),
        TaggedValue::float64(0.1),
        TaggedValue(TaggedValue::Kind::UInt8, QVariant(7)),
        TaggedValue::dateTime(QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 600))),
        TaggedValue::dateTime(QDateTime()),
        TaggedValue::text(QStringLiteral("o'\"{x},\\ ")),
        TaggedValue::text(QStringLiteral("linha\nquebrada")),
        TaggedValue::int32(12),
    };
    ListsRead r;
    // Key 1 takes the values one call at a time and key 3 takes them all in one call, so both ways
    // of filling a list are compared with the primary. Each key is emptied before it is filled.
    DeleteClausulaIn(1);
    for (const TaggedValue& value : values) {
        InsertClausulaIn(1, value);
    }
    DeleteClausulaIn(3);
    InsertClausulaInLista(3, values);
    DeleteClausulaIn(6);
    InsertClausulaIn(6, TaggedValue::int32(3));
    DeleteClausulaIn(6);  // emptied again: the other keys stay
    // SQLSTATE 22001 is the standard's "string data, right truncation", which the test expects on
    // all three servers. "none" stands for a call that did not throw, so it can't be confused with
    // an error that has an empty state.
    try {
        InsertClausulaInLista(6, {TaggedValue::text(QString(4001, u'U'))});
        r.tooLongState = QStringLiteral("none");
    } catch (const data::DatabaseError& e) {
        r.tooLongState = e.sqlState();
    }
    r.readOnly = session.connection().isReadOnly();
    // The keys are read after the failed insert on purpose: this shows that the connection still
    // works, that keys 1 and 3 kept their rows and that the refused text left nothing in key 6.
    r.key1 = scratchRows(1);
    r.key3 = scratchRows(3);
    r.key6 = scratchRows(6);
    // The backend's process id picks this session's lines out of the log, so the session must
    // still be open here. The standby keeps a log of its own; the other two runs pass an empty
    // path.
    r.statements =
        testdb::loggedStatements(backendPid(session.connection()),
                                 server == Server::Standby ? testdb::standby().serverLog : QString());
    // The setting belongs to the role and would outlast this session, so it is taken back for
    // later logins.
    admin.exec(QStringLiteral("ALTER ROLE r08_probe RESET default_transaction_read_only"));
    return r;
}

// The primary's run is the yardstick for the other two. The mark is taken before any run, so the
// failures checked at the end cover all that the standby logged meanwhile.
TEST(ReplicaTest, ListsOfAReadOnlySessionReadBackAsThePrimarysRowsWithoutAWrite) {
    const qint64 mark = testdb::standby().logEnd();
    const ListsRead primary = fillLists(Server::Primary);
    EXPECT_FALSE(primary.readOnly);
    EXPECT_EQ(primary.key1.size(), 9);
    EXPECT_EQ(primary.key3.size(), 9);
    EXPECT_TRUE(primary.key6.isEmpty());
    EXPECT_EQ(primary.tooLongState, QStringLiteral("22001"));
    // This proves that the log shows writes and that writes() knows them; without it, finding none
    // in the read-only sessions would say little.
    EXPECT_TRUE(std::any_of(primary.statements.begin(), primary.statements.end(), writes));

    for (Server server : {Server::ReadOnlyLogin, Server::Standby}) {
        SCOPED_TRACE(server == Server::Standby ? "standby" : "read-only login");
        const ListsRead r = fillLists(server);
        EXPECT_TRUE(r.readOnly);
        EXPECT_EQ(r.key1, primary.key1);
        EXPECT_EQ(r.key3, primary.key3);
        EXPECT_TRUE(r.key6.isEmpty());
        EXPECT_EQ(r.tooLongState, QStringLiteral("22001"));
        // With an empty list the loop below would pass without having looked at a single
        // statement.
        EXPECT_FALSE(r.statements.isEmpty());
        for (const QString& statement : r.statements) {
            EXPECT_FALSE(writes(statement)) << statement.toStdString();
        }
    }
    // On the standby only the over-long text failed, and no write was refused.
    const QStringList failures = failuresSince(mark);
    // ASSERT rather than EXPECT, because front() on the next line needs a list that is not empty.
    ASSERT_EQ(failures.size(), 1) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(failures.front().contains(QLatin1String("value too long"))) << failures.front().toStdString();
}

// The plant's demo database on a server, as r08-report reads it.
QString plantConnectionText(const QString& serverName) {
    const testdb::Settings& s = testdb::settings();
    // The form with several arguments fills all the places in one pass, so a "%1" inside the login
    // or password is not taken for a place to fill.
    return QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=1\n")
        .arg(serverName, s.login, s.password);
}

// exitCode stays -1 for a program that did not end normally. The output is trimmed, so a final
// line break does not count in comparisons.
struct ReportRun {
    int exitCode = -1;
    QString out, err;
};

// This runs the report program with "--conexao -" and hands it the connection text on standard
// input, so the password is not among the arguments.
ReportRun runReport(const QString& connectionText, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable is taken out of the copied environment, so a password set outside the test
    // can't stand in for the one in the text.
    environment.remove(QStringLiteral("R08_DB_PASSWORD"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(R08_REPORT_PROGRAM),
                  arguments + QStringList{QStringLiteral("--conexao"), QStringLiteral("-")});
    process.write(connectionText.toUtf8());
    // Closing the channel gives the program its end of input; one that reads to the end would
    // otherwise wait until the two-minute limit below.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError())};
}

// The same arguments are run against both servers, with and without filters. Equal fingerprints
// show that the filter lists, kept without writing on the standby, choose the same rows there.
TEST(ReplicaTest, AFilteredReportOnTheStandbyHasThePrimarysFingerprint) {
    const QString plant = qEnvironmentVariable("R08_PLANT_DB");
    if (plant.isEmpty()) {
        GTEST_SKIP() << "R08_PLANT_DB is not set (run through ./run test)";
    }
    const testdb::Settings& s = testdb::settings();
    const QString primary =
        plantConnectionText(QStringLiteral("%1:%2/%3").arg(s.socketDir).arg(s.port).arg(plant));
    const QString standby = plantConnectionText(testdb::standby().serverName(plant));
    // The two servers are compared row for row in effect, so a standby that still lags behind
    // would give another fingerprint for no fault of the lists.
    testdb::standby().waitForReplay();
    const QStringList day{QStringLiteral("--linha"), QStringLiteral("1"), QStringLiteral("--data"),
                          QStringLiteral("14/12/2026"), QStringLiteral("--fingerprint")};
    // Lots, chambers and destinations: every list of the screen.
    const QStringList filters{QStringLiteral("--lote"),        QStringLiteral("1"),
                              QStringLiteral("--lote"),        QStringLiteral("3"),
                              QStringLiteral("--lote"),        QStringLiteral("91"),
                              QStringLiteral("--camara"),      QStringLiteral("101"),
                              QStringLiteral("--camara"),      QStringLiteral("110"),
                              QStringLiteral("--habilitacao"), QStringLiteral("UE"),
                              QStringLiteral("--habilitacao"), QStringLiteral("CHI")};

    // The mark and the check below enclose just the two standby runs, filtered and whole-day.
    const qint64 mark = testdb::standby().logEnd();
    const ReportRun onStandby = runReport(standby, day + filters);
    const ReportRun wholeDayOnStandby = runReport(standby, day);
    EXPECT_EQ(failuresSince(mark), QStringList());
    const ReportRun onPrimary = runReport(primary, day + filters);
    const ReportRun wholeDayOnPrimary = runReport(primary, day);

    // The exit codes come first, because two failed runs with empty output would compare as equal;
    // their error text is shown instead.
    ASSERT_EQ(onPrimary.exitCode, 0) << onPrimary.err.toStdString();
    ASSERT_EQ(onStandby.exitCode, 0) << onStandby.err.toStdString();
    EXPECT_EQ(onStandby.out.size(), 64);
    EXPECT_EQ(onStandby.out, onPrimary.out);
    EXPECT_EQ(wholeDayOnStandby.out, wholeDayOnPrimary.out);
    EXPECT_NE(onStandby.out, wholeDayOnStandby.out);  // the filters narrowed the report
}

TEST(ReplicaTest, ViewOnTheStandbyPreviewsTheFilteredReport) {
    // The day is loaded first and then waited for, since the standby can show its rows only once
    // they are replayed.
    r08fixture::loadDay();
    testdb::standby().waitForReplay();
    core::ScopedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30))};
    ModuleSession session;
    // The session is moved before the search dialogs and the window are made, so whatever they
    // read comes from the standby too.
    session.connection().setDatabase(testdb::standby().serverName(testdb::settings().database));
    ui::MessageRecorder messages;
    CriarDialogosPesquisa();
    const qint64 mark = testdb::standby().logEnd();
    QStringList outline;
    bool finished = false;
    {
        // The block destroys the window before LiberarDialogosPesquisa() is called.
        TF_RMapeamentoCamaraResfriamentoV7 window(mainConnection());
        window.show();
        window.setDataAbate(QDate(2026, 12, 14));
        window.edtDestinos->setPlainText(QStringLiteral("UE\nCHI"));
        window.edtLote->setPlainText(QStringLiteral("1\n2"));
        window.edtCamara->setPlainText(QStringLiteral("102\n110"));  // chamber codes
        // The helper must exist before the click, because the dialog it handles opens during
        // click(). It runs the callback on the dialog and then closes it with Rejected.
        ui::CloseDialogHelper helper(
            [&](QDialog& dialog) {
                // For another kind of dialog the callback returns with finished still false, and
                // the check after the block fails the test.
                auto* preview = qobject_cast<TCF_Preview7*>(&dialog);
                if (!preview) {
                    return;
                }
                // The wait keeps the event loop running, for ten seconds at most, so the preview
                // can go on with its work; the outline is read only afterwards.
                finished = QTest::qWaitFor([&] { return !preview->ppViewer1->isGenerating(); }, 10000);
                for (const report::OutlineEntry& entry : preview->ppViewer1->document()->outline()) {
                    // Outline pages count from 0, so an entry on page 0 is noted as "@1".
                    outline.append(QStringLiteral("%1 @%2").arg(entry.caption).arg(entry.page + 1));
                }
            },
            QDialog::Rejected);
        window.B_Visualiza->click();
        EXPECT_TRUE(helper.handled());
    }
    LiberarDialogosPesquisa();
    // Without this, an empty list of failures would prove nothing: on a writable server no write
    // is refused.
    EXPECT_TRUE(session.connection().isReadOnly());
    EXPECT_TRUE(finished);
    EXPECT_TRUE(messages.messages().isEmpty());
    // Chamber 2 alone: lot 2's B half in chamber 10 is for ARAB, not a destination asked for.
    EXPECT_EQ(outline, (QStringList{QStringLiteral("Câmara: 2 - Dois @1"), QStringLiteral("Resumo @2")}));
    EXPECT_EQ(failuresSince(mark), QStringList());
}

}  // namespace

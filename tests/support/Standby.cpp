/*
 * Starts a standby server through the run script, finds its address in the script's output, and
 * gives tests its connection text, its log and a way to wait until it has caught up. The standby
 * is created on the first call of standby() and shared from then on. A test that changes the
 * primary calls waitForReplay before reading the standby, because replication runs behind the
 * primary. To look at its own statements, it takes logEnd first and passes that mark to logSince.
 */
#include "Standby.h"

#include <stdexcept>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include "TestDatabase.h"

namespace testdb {

namespace {

// The first column of a one-row statement run as administrator on a server.
QString adminScalar(const QString& socketDir, int port, const QString& sql) {
    const QString name = QStringLiteral("standby-probe");
    QString value;
    {
        // The handle and the query must be destroyed before removeDatabase, which otherwise finds
        // the connection still in use; this block ends their life in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(socketDir);
        db.setPort(port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(settings().admin);
        if (!db.open()) {
            throw std::runtime_error("cannot reach the server: " + db.lastError().text().toStdString());
        }
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next()) {
            throw std::runtime_error(q.lastError().text().toStdString() + " in: " + sql.toStdString());
        }
        value = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

Standby start() {
    const QString run = qEnvironmentVariable("R08_RUN");
    if (run.isEmpty()) {
        throw std::runtime_error("environment variable R08_RUN is not set: run the tests through ./run test");
    }
    QProcess process;
    // Errors go straight to the test's own error stream, so standard output holds just the text
    // parsed below.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(run, {QStringLiteral("replica")});
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error("./run replica failed");
    }
    // The connection text's SERVER NAME says where the standby listens; its log is beside its socket.
    Standby s;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QLatin1String("SERVER NAME="))) {
            // Cuts from the right, since the socket directory itself contains slashes. From
            // "/tmp/r/socket:5433/db" the first cut leaves "/tmp/r/socket:5433", and the next two
            // give "/tmp/r/socket" and 5433.
            const QString address = line.mid(12).section(u'/', 0, -2);
            s.socketDir = address.section(u':', 0, -2);
            s.port = address.section(u':', -1).toInt();
        }
    }
    if (s.socketDir.isEmpty() || s.port == 0) {
        throw std::runtime_error("./run replica printed no SERVER NAME");
    }
    s.serverLog = s.socketDir.section(u'/', 0, -2) + QStringLiteral("/log/postgresql.log");
    return s;
}

}  // namespace

QString Standby::serverName(const QString& database) const {
    return QStringLiteral("%1:%2/%3").arg(socketDir).arg(port).arg(database);
}

QString Standby::connectionText(const QString& database, const QString& company) const {
    const Settings& s = settings();
    // One arg call fills the four places in a single pass, so a percent sign and digit inside a
    // value is not taken for a place marker.
    return QStringLiteral("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=%4\n")
        .arg(serverName(database), s.login, s.password, company);
}

void Standby::waitForReplay() const {
    const Settings& s = settings();
    // The position is read once, so changes written to the primary later do not prolong the wait.
    const QString written =
        adminScalar(s.socketDir, s.port, QStringLiteral("SELECT pg_current_wal_insert_lsn()"));
    const QString replayed = QStringLiteral("SELECT pg_last_wal_replay_lsn() >= '%1'::pg_lsn").arg(written);
    QDeadlineTimer deadline(60000);
    // Before anything has been replayed the comparison is null and reads as an empty string, which
    // simply means another round.
    while (adminScalar(socketDir, port, replayed) != QLatin1String("true")) {
        if (deadline.hasExpired()) {
            throw std::runtime_error("the standby did not replay the primary's changes in a minute");
        }
        QThread::msleep(50);
    }
}

qint64 Standby::logEnd() const {
    QFile log(serverLog);
    // A log that cannot be opened counts as length 0, so a later logSince reads from the
    // beginning.
    return log.open(QIODevice::ReadOnly) ? log.size() : 0;
}

QStringList Standby::logSince(qint64 mark) const {
    QFile log(serverLog);
    if (!log.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the standby's log " + serverLog.toStdString());
    }
    log.seek(mark);
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

const Standby& standby() {
    // If start throws, the static stays uninitialised and the next call tries again.
    static const Standby s = start();
    return s;
}

}  // namespace testdb

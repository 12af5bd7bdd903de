/*
 * Lets a test see which statements one database session really sent. LoggedLogin prepares a role
 * whose sessions log all their statements, and loggedStatements picks one process's lines out of
 * the server log and brings them into a comparable form. sessionStatements gives the expected
 * opening statements in that same form.
 */
#include "StatementLog.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>

#include "TestDatabase.h"

namespace testdb {

LoggedLogin::LoggedLogin() : password(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    Connection admin;
    admin.exec(
        QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'r08_probe') "
                       "THEN CREATE ROLE r08_probe LOGIN NOINHERIT; END IF; END $$"));
    // The role may remain from an earlier run, so its password is replaced each time. A UUID has
    // just hexadecimal digits and hyphens and cannot break the quoted literal.
    admin.exec(QStringLiteral("ALTER ROLE r08_probe PASSWORD '%1'").arg(password));
    // The role is created NOINHERIT, so membership gives it these rights only once the session
    // runs SET ROLE.
    admin.exec(QStringLiteral("GRANT zanto_user TO r08_probe"));
    admin.exec(QStringLiteral("ALTER ROLE r08_probe SET log_statement = 'all'"));
}

QStringList loggedStatements(int pid, const QString& serverLog) {
    QFile log(serverLog.isEmpty() ? settings().serverLog : serverLog);
    if (!log.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the server log " + log.fileName().toStdString());
    }
    // The process id in brackets keeps other sessions out. A statement that spans several log
    // lines yields its first line, as the rest lack this prefix.
    const QRegularExpression line(
        QStringLiteral("^\\S+ \\S+ \\S+ \\[%1\\] \\S+ LOG:  statement: (.*)$").arg(pid));
    // Sent by Qt's driver itself when it connects, so they are left out of the result.
    const QStringList driverSetUp = {QStringLiteral("SELECT version()"), QStringLiteral("SELECT '\\\\' x"),
                                     QStringLiteral("SET CLIENT_ENCODING TO 'UNICODE'"),
                                     QStringLiteral("SET DATESTYLE TO 'ISO'"),
                                     QStringLiteral("SET bytea_output TO escape")};
    // Filled while reading on, so a name prepared twice stands for its latest text.
    QMap<QString, QString> prepared;
    QStringList out;
    for (const QByteArray& raw : log.readAll().split('\n')) {
        const auto m = line.match(QString::fromUtf8(raw));
        if (!m.hasMatch()) {
            continue;
        }
        const QString s = m.captured(1);
        static const QRegularExpression prepare(QStringLiteral("^PREPARE (\\S+) AS (.*)$"));
        static const QRegularExpression execute(QStringLiteral("^EXECUTE (\\S+) \\((.*)\\)$"));
        if (const auto p = prepare.match(s); p.hasMatch()) {
            prepared.insert(p.captured(1), p.captured(2));
        } else if (const auto e = execute.match(s); e.hasMatch()) {
            // "PREPARE p AS SELECT f($1)" followed by "EXECUTE p (2)" comes out as "SELECT f($1)
            // <- 2".
            out << prepared.value(e.captured(1)) + QStringLiteral(" <- ") + e.captured(2);
        } else if (!s.startsWith(QLatin1String("DEALLOCATE")) && !driverSetUp.contains(s)) {
            out << s;
        }
    }
    return out;
}

// The order is that of the connect, and the arrow matches what loggedStatements writes for a
// prepared call; change the two together.
QStringList sessionStatements(const QString& company) {
    return {
        QStringLiteral("SET ROLE ZANTO_USER"),
        QStringLiteral("SELECT ZANTO.SET_NLS_PARAMETERS()"),
        QStringLiteral("SELECT ZANTO.PKG_ZANTO__SET_EMPRESA(CAST($1 AS NUMERIC)) <- ") + company,
    };
}

}  // namespace testdb

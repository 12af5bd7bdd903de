// The database session: the statements at connect, the company, reconnection.
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include "Error.h"
#include "GTestQt.h"
#include "ModuleSession.h"
#include "Query.h"

namespace {

double sessionCompany(data::Connection& c) {
    data::Query q(c);
    q.setSql(QStringLiteral("SELECT ZANTO.PKG_ZANTO__GET_EMPRESA()"));
    return q.scalar().toDouble();
}

int backendPid(data::Connection& c) {
    data::Query q(c);
    q.setSql(QStringLiteral("SELECT pg_backend_pid()"));
    return q.scalar().toInt();
}

// A login of the tests' own whose statements the server logs.
struct LoggedLogin {
    QString name = QStringLiteral("r08_probe");
    QString password = QUuid::createUuid().toString(QUuid::WithoutBraces);
    LoggedLogin() {
        testdb::Connection admin;
        admin.exec(
            QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'r08_probe') "
                           "THEN CREATE ROLE r08_probe LOGIN NOINHERIT; END IF; END $$"));
        admin.exec(QStringLiteral("ALTER ROLE r08_probe PASSWORD '%1'").arg(password));
        admin.exec(QStringLiteral("GRANT zanto_user TO r08_probe"));
        admin.exec(QStringLiteral("ALTER ROLE r08_probe SET log_statement = 'all'"));
    }
};

// What the server logged for one backend, PREPARE/EXECUTE pairs folded into one
// statement with its values, the driver's own connection set-up left out.
QStringList loggedStatements(int pid) {
    QFile log(testdb::settings().serverLog);
    EXPECT_TRUE(log.open(QIODevice::ReadOnly));
    const QRegularExpression line(
        QStringLiteral("^\\S+ \\S+ \\S+ \\[%1\\] \\S+ LOG:  statement: (.*)$").arg(pid));
    const QStringList driverSetUp = {QStringLiteral("SELECT version()"), QStringLiteral("SELECT '\\\\' x"),
                                     QStringLiteral("SET CLIENT_ENCODING TO 'UNICODE'"),
                                     QStringLiteral("SET DATESTYLE TO 'ISO'"),
                                     QStringLiteral("SET bytea_output TO escape")};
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
            out << prepared.value(e.captured(1)) + QStringLiteral(" <- ") + e.captured(2);
        } else if (!s.startsWith(QLatin1String("DEALLOCATE")) && !driverSetUp.contains(s)) {
            out << s;
        }
    }
    return out;
}

TEST(SessionTest, ConnectRunsRoleLanguageAndCompanyStatementsAndNothingElse) {
    LoggedLogin login;
    ModuleSession session(QStringLiteral("2"), login.name, login.password);
    session.connection().open();
    const int pid = backendPid(session.connection());
    const QStringList expected = {
        QStringLiteral("SET ROLE ZANTO_USER"),
        QStringLiteral("SELECT ZANTO.SET_NLS_PARAMETERS()"),
        QStringLiteral("SELECT ZANTO.PKG_ZANTO__SET_EMPRESA(CAST($1 AS NUMERIC)) <- 2"),
        QStringLiteral("SELECT pg_backend_pid()"),
    };
    EXPECT_EQ(loggedStatements(pid), expected);
}

TEST(SessionTest, CompanyFromTheConnectionTextAtEveryConnect) {
    struct Case {
        const char* defaultCompany;
        double expected;
    } cases[] = {
        {"1", 1},     {"", 0},  // missing
        {"1.5", 0},             // not the regional decimal separator (pt-BR: ",")
        {"1,5", 1.5}, {"abc", 0},
    };
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (const Case& c : cases) {
        ModuleSession session(QString::fromLatin1(c.defaultCompany));
        EXPECT_EQ(sessionCompany(session.connection()), c.expected) << c.defaultCompany;
    }
    QLocale::setDefault(saved);
}

TEST(SessionTest, SetEmpresaLastsUntilTheNextConnect) {
    ModuleSession session(QStringLiteral("1"));
    Global_Library->SetEmpresa(5);
    EXPECT_EQ(sessionCompany(session.connection()), 5);
    session.connection().close();
    EXPECT_EQ(sessionCompany(session.connection()), 1);
}

TEST(SessionTest, KilledSessionFailsOneCallThenTheNextReconnects) {
    ModuleSession session(QStringLiteral("1"));
    Global_Library->SetEmpresa(3);
    const int pid = backendPid(session.connection());
    {
        testdb::Connection admin;
        admin.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    }
    try {
        sessionCompany(session.connection());
        FAIL() << "the call on the killed session succeeded";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
    }
    EXPECT_EQ(sessionCompany(session.connection()), 1);  // session statements ran again
    EXPECT_NE(backendPid(session.connection()), pid);
}

TEST(SessionTest, WrongPasswordReachesTheCallerAndTheNextCallTriesAgain) {
    ModuleSession session(QStringLiteral("1"));
    session.connection().setPassword(QStringLiteral("not-the-password"));
    try {
        session.connection().open();
        FAIL() << "connected with a wrong password";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("password authentication failed"))) << e.what();
        EXPECT_FALSE(e.message().contains(QLatin1String("not-the-password")));
    }
    EXPECT_FALSE(session.connection().connected());
    session.connection().setPassword(testdb::settings().password);
    EXPECT_EQ(sessionCompany(session.connection()), 1);
}

TEST(SessionTest, LiteralsFollowTheStandardWhateverTheLoginsDefault) {
    LoggedLogin login;
    testdb::Connection admin;
    admin.exec(QStringLiteral("ALTER ROLE r08_probe SET standard_conforming_strings = off"));
    ModuleSession session(QStringLiteral("1"), login.name, login.password);
    data::Query q(session.connection());
    q.setSql(QStringLiteral("SELECT 'a\\b'"));
    const QString value = q.scalar().toString();
    admin.exec(QStringLiteral("ALTER ROLE r08_probe RESET standard_conforming_strings"));
    EXPECT_EQ(value, QStringLiteral("a\\b"));
}

TEST(SessionTest, ReportsTheLoginNotTheRole) {
    ModuleSession session;
    data::Query q(session.connection());
    q.setSql(QStringLiteral("SELECT TRIM(%1)").arg(session.connection().dialect().sessionUser));
    EXPECT_EQ(q.scalar().toString(), testdb::settings().login);
}

}  // namespace

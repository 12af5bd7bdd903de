// The database session: the statements at connect, the company, reconnection.
#include <QLocale>

#include <gtest/gtest.h>

#include "Error.h"
#include "GTestQt.h"
#include "ModuleSession.h"
#include "Query.h"
#include "StatementLog.h"
#include "U_Global_Library.h"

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

TEST(SessionTest, ConnectRunsRoleLanguageCompanyAndObjectCheckAndNothingElse) {
    testdb::LoggedLogin login;
    ModuleSession session(QStringLiteral("2"), login.name, login.password);
    session.connection().open();
    const int pid = backendPid(session.connection());
    const QStringList expected = testdb::sessionStatements(QStringLiteral("2"))
                                 << TGlobal_Library::objetosAusentesSql() << QStringLiteral("SELECT pg_backend_pid()");
    EXPECT_EQ(testdb::loggedStatements(pid), expected);
}

TEST(SessionTest, CompanyFromTheConnectionTextAtEveryConnect) {
    struct Case {
        const char* defaultCompany;
        double expected;
    } cases[] = {
        {"1", 1},     {"", 0},                             // missing
        {"1.5", 0},                                        // not the regional decimal separator (pt-BR: ",")
        {"1,5", 1.5}, {"abc", 0}, {"NaN", 0}, {"inf", 0},  // read as numbers, but no company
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
    testdb::LoggedLogin login;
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

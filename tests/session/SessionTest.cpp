// The database session: the statements at connect, the company, reconnection.
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include "Error.h"
#include "GTestQt.h"
#include "ModuleSession.h"
#include "Query.h"
#include "StatementLog.h"
#include "U_Global_Library.h"

namespace {

// Asks the server, not the client, which company the session holds. The query opens the connection
// if it is closed, so the tests also use this to force a connect.
double sessionCompany(data::Connection& c) {
    data::Query q(c);
    q.setSql(QStringLiteral("SELECT ZANTO.PKG_ZANTO__GET_EMPRESA()"));
    return q.scalar().toDouble();
}

// Identifies the server process behind the connection: it picks out that session's log lines,
// names the session to kill, and shows whether a reconnect took place.
int backendPid(data::Connection& c) {
    data::Query q(c);
    q.setSql(QStringLiteral("SELECT pg_backend_pid()"));
    return q.scalar().toInt();
}

TEST(SessionTest, ConnectRunsRoleLanguageCompanyAndObjectCheckAndNothingElse) {
    // Must come before the session connects: it sets up the role whose statements the server logs,
    // and its random password is the one the session needs.
    testdb::LoggedLogin login;
    ModuleSession session(QStringLiteral("2"), login.name, login.password);
    session.connection().open();
    const int pid = backendPid(session.connection());
    // The pid query runs in the same session and so is logged last. The lists are compared whole,
    // so an extra, missing or reordered statement fails the test.
    const QStringList expected = testdb::sessionStatements(QStringLiteral("2"))
                                 << TGlobal_Library::objetosAusentesSql() << QStringLiteral("SELECT pg_backend_pid()");
    EXPECT_EQ(testdb::loggedStatements(pid), expected);
}

TEST(SessionTest, ADatabaseWithoutAnObjectTheReportCallsFailsTheConnectNamingItAndItsScript) {
    const QString signature = QStringLiteral("(numeric, varchar, numeric, numeric, varchar)");
    const QString function = QStringLiteral("zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl_tab");
    testdb::Connection admin;
    // Renaming hides the function from the connect check while keeping its body, so it can be put
    // back unchanged.
    admin.exec(QStringLiteral("ALTER FUNCTION %1%2 RENAME TO r08_guardada").arg(function, signature));
    // The plant's own function comes back whatever happens (the script's stand-in goes).
    struct Restore {
        testdb::Connection& admin;
        QString function, signature;
        // The drop comes first because the script run below creates a function under the same
        // name, and the rename would collide with it. RENAME TO takes a bare name, hence
        // section(u'.', 1), which cuts the schema off. The struct is declared after admin, so it
        // is destroyed while that connection still exists.
        ~Restore() {
            admin.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1%2").arg(function, signature));
            admin.exec(QStringLiteral("ALTER FUNCTION zanto_pec.r08_guardada%1 RENAME TO %2")
                           .arg(signature, function.section(u'.', 1)));
        }
    } restore{admin, function, signature};

    {
        // Kept in its own block: ModuleSession sets one global pointer and deletes it on
        // destruction, so this one must be gone before the next is made.
        ModuleSession session;
        try {
            session.connection().open();
            ADD_FAILURE() << "the connect succeeded without the function";
        } catch (const data::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("ZANTO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL_TAB")))
                << e.what();
            // This other object is still in the database, so the message must not list it.
            EXPECT_FALSE(e.message().contains(QStringLiteral("CONCATENA_DESTINO_CAMARA_TAB"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("/usr/share/r08/r08_objetos.sql"))) << e.what();
        }
        // A failed object check must not leave a half-accepted connection open.
        EXPECT_FALSE(session.connection().connected());
    }

    // The administrator's script adds what is missing; run again, it changes nothing.
    QFile script(QStringLiteral(R08_SOURCE_DIR "/db/plant/r08_objetos.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString sql = QString::fromUtf8(script.readAll());
    admin.exec(sql);
    admin.exec(sql);
    ModuleSession session;
    EXPECT_NO_THROW(session.connection().open());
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
    // The default locale belongs to the whole process, so it is saved here and put back after the
    // loop for the tests that follow.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (const Case& c : cases) {
        ModuleSession session(QString::fromLatin1(c.defaultCompany));
        // The constructor merely stores the text; the query inside sessionCompany triggers the
        // connect that turns it into a number.
        EXPECT_EQ(sessionCompany(session.connection()), c.expected) << c.defaultCompany;
    }
    QLocale::setDefault(saved);
}

TEST(SessionTest, SetEmpresaLastsUntilTheNextConnect) {
    ModuleSession session(QStringLiteral("1"));
    // 5 differs from the connection text's 1, so the value read after the close shows which of the
    // two the reconnect applied.
    Global_Library->SetEmpresa(5);
    EXPECT_EQ(sessionCompany(session.connection()), 5);
    session.connection().close();
    EXPECT_EQ(sessionCompany(session.connection()), 1);
}

TEST(SessionTest, KilledSessionFailsOneCallThenTheNextReconnects) {
    ModuleSession session(QStringLiteral("1"));
    Global_Library->SetEmpresa(3);
    // Taken before the kill, both to name the victim and to compare with the new session's pid at
    // the end.
    const int pid = backendPid(session.connection());
    {
        testdb::Connection admin;
        admin.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    }
    try {
        // The call must fail rather than reconnect quietly: company 3 lived in the dead session,
        // and a silent retry would run under company 1 without the caller knowing.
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
    // The constructor does not connect, so the password can still be swapped before the first
    // attempt.
    session.connection().setPassword(QStringLiteral("not-the-password"));
    try {
        session.connection().open();
        FAIL() << "connected with a wrong password";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("password authentication failed"))) << e.what();
        // The text reaches the caller, so it must not carry the password that was tried.
        EXPECT_FALSE(e.message().contains(QLatin1String("not-the-password")));
    }
    EXPECT_FALSE(session.connection().connected());
    session.connection().setPassword(testdb::settings().password);
    // The failed attempt leaves the object usable: with the right password the next query connects
    // by itself.
    EXPECT_EQ(sessionCompany(session.connection()), 1);
}

TEST(SessionTest, LiteralsFollowTheStandardWhateverTheLoginsDefault) {
    testdb::LoggedLogin login;
    testdb::Connection admin;
    // A role setting applies to sessions started afterwards, so this has to precede the session's
    // first query.
    admin.exec(QStringLiteral("ALTER ROLE r08_probe SET standard_conforming_strings = off"));
    ModuleSession session(QStringLiteral("1"), login.name, login.password);
    data::Query q(session.connection());
    // The server receives 'a\b'. With the setting off it would read \b as a backspace; with it on,
    // the backslash and the b stay two characters.
    q.setSql(QStringLiteral("SELECT 'a\\b'"));
    const QString value = q.scalar().toString();
    // Other tests log in with the same role, so the setting is taken back once the value has been
    // read.
    admin.exec(QStringLiteral("ALTER ROLE r08_probe RESET standard_conforming_strings"));
    EXPECT_EQ(value, QStringLiteral("a\\b"));
}

TEST(SessionTest, ReportsTheLoginNotTheRole) {
    ModuleSession session;
    data::Query q(session.connection());
    // The connect runs SET ROLE, which changes the current user, so the dialect's expression has
    // to yield the login that opened the session.
    q.setSql(QStringLiteral("SELECT TRIM(%1)").arg(session.connection().dialect().sessionUser));
    EXPECT_EQ(q.scalar().toString(), testdb::settings().login);
}

}  // namespace

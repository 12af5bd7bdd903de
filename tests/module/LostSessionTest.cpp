// A database session lost under the module, whatever statement finds out: that
// call fails with a message that says so, and the next call connects again and
// runs the session statements. Also user text with a NUL character.
#include <cstdio>
#include <functional>

#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "C_PesquisaGlobal7.h"
#include "CloseDialogHelper.h"
#include "ConnectionText.h"
#include "DatasetModel.h"
#include "Error.h"
#include "GTestQt.h"
#include "MessageBox.h"
#include "Module.h"
#include "Query.h"
#include "ServerProcess.h"
#include "StatementLog.h"
#include "TestConnection.h"
#include "U_Global_Library.h"
#include "U_ZANTO7.h"

namespace {

// Only the beginning of the message; tests compare with startsWith because more text may follow
// it.
const QString kLostSession = QStringLiteral("A conexão com o banco de dados foi perdida");

// The server process behind the main connection. Each session has its own, so a changed number is
// how these tests recognise a reconnection. The leading :: reaches the helper of the same name,
// which this function would otherwise hide.
int backendPid() {
    return ::backendPid(mainConnection());
}

// Asks the server, so the answer is what the session really holds and not what the module
// remembers.
double sessionCompany() {
    data::Query q(mainConnection());
    q.setSql(QStringLiteral("SELECT ZANTO.PKG_ZANTO__GET_EMPRESA()"));
    return q.scalar().toDouble();
}

// The NUL is joined on as a QChar because a C string literal passed as a pointer would end at it.
QString withNul(const char* before, const char* after) {
    return QString::fromLatin1(before) + QChar(u'\0') + QString::fromLatin1(after);
}

// The module started as a host starts it, on the test database as a login whose
// statements the server logs, with DEFAULT COMPANY 1.
class LostSessionTest : public ::testing::Test {
protected:
    // ensureStarted comes first because it creates Global_Library. The parameters are set before
    // anything connects, so the first session already uses them.
    void SetUp() override {
        module::ensureStarted();
        data::Connection& c = Global_Library->DBXConnection;
        useTestDatabase(c, login.name, login.password);
        c.setParam(QString::fromLatin1(TGlobal_Library::kDefaultCompanyParam), QStringLiteral("1"));
    }
    // Ends the module after each test, so that the next SetUp starts it afresh.
    void TearDown() override { module::libExit(); }

    // Connects, moves the session to company 5 and returns the backend.
    int connectedBackend() {
        // Company 5 differs from DEFAULT COMPANY 1, so the session is moved away from the state
        // that a new one starts in.
        Global_Library->DBXConnection.open();
        Global_Library->SetEmpresa(5);
        return backendPid();
    }

    // The last call ran on a new session, brought into shape with DEFAULT COMPANY first.
    void expectNewSessionAfter(int oldPid) {
        // The log is read for the new process only. Its first three statements must be the session
        // statements for company 1; what the call itself sent comes after them and is not
        // compared.
        const int pid = backendPid();
        EXPECT_NE(pid, oldPid);
        EXPECT_EQ(testdb::loggedStatements(pid).mid(0, 3), testdb::sessionStatements(QStringLiteral("1")));
    }

    // The single-selection lookup opened on three rows, `action` run while it shows.
    void withLookup(const std::function<void(TF_PesquisaGlobal7&)>& action) {
        TF_PesquisaGlobal7* d = F_PesquisaGlobal7;
        // Open blocks until the dialog closes, so the helper is set up first and runs `action`
        // meanwhile. Two of the three names contain "Câmara", which gives a search two rows to
        // list and keeps the dialog from closing on a lone row.
        ui::CloseDialogHelper helper([&](QDialog&) { action(*d); });
        d->Open(QStringLiteral("SELECT v.codigo \"Código\", v.nome \"Nome\" FROM (VALUES (1, 'Sala'), "
                               "(2, 'Câmara Norte'), (3, 'Câmara Sul')) AS v(codigo, nome)"),
                1, 2, 3, pgWordSearch, QString());
        EXPECT_TRUE(helper.handled());
        EXPECT_TRUE(helper.error().isEmpty()) << helper.error().toStdString();
    }

    // A search that fails does not throw to the caller here: the error arrives as a message, which
    // the tests read from `messages`.
    static void search(TF_PesquisaGlobal7& d, const QString& text) {
        d.ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        d.Word_Search->setText(text);
        d.Pesquisar1->trigger();
    }

    // Built before SetUp runs, which reads its name and password; its statements are the ones
    // loggedStatements can find.
    testdb::LoggedLogin login;
    // Keeps the messages shown during a test so that their number and text can be checked.
    ui::MessageRecorder messages;
};

// Every case makes the same call twice after its session is ended: the first must report the loss,
// the second must succeed with no reconnecting by the caller.
TEST_F(LostSessionTest, EveryKindOfStatementNoticesTheLossAndTheNextCallReconnects) {
    const struct Case {
        const char* statement;
        std::function<void()> call;
    } cases[] = {
        {"company statement", [] { Global_Library->SetEmpresa(2); }},
        {"statement with parameters",
         [] {
             data::Query q(mainConnection());
             q.setSql(QStringLiteral("SELECT CAST(:n AS INTEGER) + 1"));
             q.setParam(QStringLiteral("n"), 1);
             q.scalar();
         }},
        {"plain query", [] { GetDataServidor(); }},
        {"scratch delete", [] { DeleteClausulaIn(1); }},
        {"scratch insert", [] { InsertClausulaIn(3, TaggedValue::text(QStringLiteral("UE"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Taken anew for each case, as the case before has left the module on another session.
        const int pid = connectedBackend();
        terminateBackend(pid);
        expectSessionLost(c.call);
        EXPECT_NO_THROW(c.call());
        expectNewSessionAfter(pid);
    }
}

TEST_F(LostSessionTest, ALookupSearchNoticesTheLossAndTheNextSearchReconnects) {
    int pid = 0;
    // Starts at -1 so that a lookup whose action never ran can't pass for an empty list.
    int listed = -1;
    withLookup([&](TF_PesquisaGlobal7& d) {
        pid = backendPid();
        terminateBackend(pid);
        // The first search meets the ended session and leaves the dialog open; the second, with
        // the same word, reconnects and lists Câmara Norte and Câmara Sul.
        search(d, QStringLiteral("Câmara"));
        search(d, QStringLiteral("Câmara"));
        listed = d.DataSource1->rowCount();
    });
    // Exactly one message: the first search reports the loss and the second reports nothing. The
    // assertion also guards the at(0) below.
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().at(0).text.startsWith(kLostSession))
        << messages.messages().at(0).text.toStdString();
    EXPECT_EQ(listed, 2);
    expectNewSessionAfter(pid);
}

TEST_F(LostSessionTest, AServerThatStopsAndStartsAgainIsFoundAgain) {
    // Stopping the server would break any test sharing it, so this one runs only where the
    // variable is set.
    if (!qEnvironmentVariableIsSet("R08_TEST_SERVER_RESTART")) {
        GTEST_SKIP() << "stops the shared server: runs as ctest's module_server_restart, before the other tests";
    }
    const int pid = connectedBackend();
    testdb::stopServer();
    QString lost;
    QString whileDown;
    // The outer catch swallows whatever else is thrown, so that startServer below is still reached
    // and later tests find a server.
    try {
        try {
            GetDataServidor();
        } catch (const data::Error& e) {
            lost = e.message();
        }
        try {
            // The loss was already reported by the call above, so this one tries to connect and
            // fails for another reason; its text only has to be non-blank.
            GetDataServidor();
        } catch (const data::Error& e) {
            whileDown = e.message();
        }
    } catch (...) {
    }
    testdb::startServer();
    EXPECT_TRUE(lost.startsWith(kLostSession)) << lost.toStdString();
    EXPECT_FALSE(whileDown.trimmed().isEmpty());
    // Nothing has used the connection since the restart, so the new session comes from the check
    // itself.
    expectNewSessionAfter(pid);
}

TEST_F(LostSessionTest, DBSyncXEAlwaysOpensANewSessionWithTheTextGiven) {
    const testdb::Settings& s = testdb::settings();
    const auto text = [&](const char* company) {
        ConnectionText t;
        // Builds the form directory:port/database, with the socket directory in the host's place.
        t.serverName = QStringLiteral("%1:%2/%3").arg(s.socketDir).arg(s.port).arg(s.database);
        t.userName = login.name;
        t.password = login.password;
        t.defaultCompany = QString::fromLatin1(company);
        return t;
    };
    module::connect(text("1"));
    const int first = backendPid();
    // The first session is still good, yet connect must replace it: both the process and the
    // company change, from 1 to 2.
    module::connect(text("2"));
    const int second = backendPid();
    EXPECT_NE(second, first);
    EXPECT_EQ(sessionCompany(), 2);

    terminateBackend(second);
    module::connect(text("1"));  // no failed call needed first
    EXPECT_NE(backendPid(), second);
    EXPECT_EQ(sessionCompany(), 1);
}

TEST_F(LostSessionTest, WithinAWorkALossEndsEveryLaterStatementUntilTheWorkEnds) {
    const int pid = connectedBackend();
    {
        // The inner block sets how long the work lasts: its destructor runs before the last two
        // checks, and only then may a call reconnect.
        data::SessionWork work(mainConnection());
        terminateBackend(pid);
        // A caller that swallows the failure, as the legend writer does with an item it cannot write.
        try {
            InsertClausulaIn(6, TaggedValue::int32(3));
            ADD_FAILURE() << "the insert on the ended session succeeded";
        } catch (const data::Error&) {
        }
        // Nothing after it runs on a new session while the work lasts.
        expectSessionLost([] { GetDataServidor(); });
        expectSessionLost([] { DeleteClausulaIn(6); });
        // The loss is remembered by the work as well, so a caller that swallowed the earlier
        // errors can still learn of it at the end.
        expectSessionLost([&work] { work.check(); });
    }
    EXPECT_NO_THROW(GetDataServidor());
    expectNewSessionAfter(pid);
}

TEST_F(LostSessionTest, ServerWarningsJoinTheNextErrorAndNeverReachStandardError) {
    // Connects before the redirection, so the file captures only what the failing statement
    // causes.
    Global_Library->DBXConnection.open();
    // Standard error goes to a file meanwhile: libpq's own printing would land there.
    std::FILE* captured = std::tmpfile();
    // Flushed before the switch so that text already buffered goes to the real standard error and
    // not into the file.
    std::fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    dup2(fileno(captured), STDERR_FILENO);
    QString message;
    try {
        data::Query q(mainConnection());
        q.setSql(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'só uma nota'; RAISE WARNING 'aviso do servidor'; "
                                "RAISE EXCEPTION 'falhou'; END $$"));
        q.execSql();
    } catch (const data::Error& e) {
        message = e.message();
    }
    // Flushed again while the descriptor still points at the file, or late output would escape the
    // check. The saved descriptor is then put back and its copy closed.
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    std::rewind(captured);
    char buffer[512] = {};
    // Reads at most 511 bytes, which leaves a zero at the end of the buffer so that it can be
    // printed if the check fails.
    const size_t read = std::fread(buffer, 1, sizeof buffer - 1, captured);
    std::fclose(captured);
    EXPECT_EQ(read, 0u) << buffer;
    EXPECT_TRUE(message.contains(QStringLiteral("falhou"))) << message.toStdString();
    // One or two blanks after the colon are both accepted. The notice, unlike the warning, must
    // not be added to the error.
    EXPECT_TRUE(message.contains(QStringLiteral("WARNING:  aviso do servidor")) ||
                message.contains(QStringLiteral("WARNING: aviso do servidor")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("só uma nota"))) << message.toStdString();
    // An error raised by a statement is not a lost session: the connection goes on working.
    EXPECT_NO_THROW(GetDataServidor());
}

TEST_F(LostSessionTest, ACompanyThatIsNotAFiniteNumberIsRefused) {
    Global_Library->SetEmpresa(2);
    for (const double company : {qQNaN(), qInf(), -qInf()}) {
        try {
            Global_Library->SetEmpresa(company);
            ADD_FAILURE() << company << " was accepted";
        } catch (const data::Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Código de empresa inválido"))) << e.what();
        }
    }
    // The refused values left the session on the company set before the loop.
    EXPECT_EQ(sessionCompany(), 2);
}

TEST_F(LostSessionTest, UserTextWithANulCharacterIsRefusedBeforeAnySqlIsSent) {
    const QString nulMessage = QStringLiteral("O texto informado contém o caractere nulo");
    int pid = 0;
    int logged = -1;
    withLookup([&](TF_PesquisaGlobal7& d) {
        pid = backendPid();
        // Counted with the dialog already open, so its own statements are included and only those
        // of the search would add to it.
        logged = int(testdb::loggedStatements(pid).size());
        search(d, withNul("Câm", "ara"));
    });
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().at(0).text.startsWith(nulMessage))
        << messages.messages().at(0).text.toStdString();

    try {
        // The same refusal by the other path: a direct call throws, where the lookup shows a
        // message.
        InsertClausulaIn(3, TaggedValue::text(withNul("U", "E")));
        ADD_FAILURE() << "a scratch row with a NUL character was accepted";
    } catch (const data::Error& e) {
        EXPECT_TRUE(e.message().startsWith(nulMessage)) << e.what();
    }
    // An unchanged count shows that neither attempt sent a statement, and the same process below
    // shows that the session was not replaced.
    EXPECT_EQ(testdb::loggedStatements(pid).size(), logged);
    EXPECT_EQ(backendPid(), pid);
}

}  // namespace

// The host program drives the real module library against the test database.
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include "ConnectionText.h"
#include "GTestQt.h"
#include "TestDatabase.h"

namespace {

QString runHost(const QString& connectionText, const QString& script, int* exitCode,
                const QString& library = QStringLiteral(R08_MODULE_LIBRARY)) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(connectionText.toLocal8Bit());
    file.flush();
    QProcess host;
    host.start(QStringLiteral(R08_HOST_PROGRAM),
               {QStringLiteral("--library"), library, QStringLiteral("--connection"), file.fileName(),
                QStringLiteral("--script"), script});
    EXPECT_TRUE(host.waitForFinished(60000));
    // A crash counts as a failure whatever its exit code.
    *exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    return QString::fromUtf8(host.readAllStandardOutput());
}

TEST(HostProgramTest, ConnectsChangesCompanyAndUnloads) {
    int exitCode = -1;
    const QString out =
        runHost(testdb::connectionText(), QStringLiteral("connect,company=2,libexit,unload"), &exitCode);
    EXPECT_EQ(out, QStringLiteral("ok load\nok connect\nok company=2\nok libexit\nok unload\n"));
    EXPECT_EQ(exitCode, 0);
}

// Every way the client can end: with or without LibExit, unloading the library or returning from main
// with it loaded, with or without a modeless report window open.
TEST(HostProgramTest, EveryEndingIsClean) {
    const QString windowLibrary = QStringLiteral(R08_MODULE_TEST_WINDOW_LIBRARY);
    const struct Case {
        const char* script;
        bool window;
    } cases[] = {
        {"connect,company=2,libexit,unload", false}, {"connect,company=2,unload", false},
        {"connect,company=2,libexit,exit", false},   {"connect,company=2,exit", false},
        {"connect,v7modeless,libexit,unload", true}, {"connect,v7modeless,unload", true},
        {"connect,v7modeless,libexit,exit", true},   {"connect,v7modeless,exit", true},
    };
    for (const Case& c : cases) {
        const QString script = QString::fromLatin1(c.script);
        int exitCode = -1;
        const QString out = c.window ? runHost(testdb::connectionText(), script, &exitCode, windowLibrary)
                                     : runHost(testdb::connectionText(), script, &exitCode);
        QString expected = QStringLiteral("ok load\n");
        for (const QString& step : script.split(u',')) {
            expected += QStringLiteral("ok %1\n").arg(step);
        }
        EXPECT_EQ(out, expected) << c.script;
        EXPECT_EQ(exitCode, 0) << c.script;
    }
}

TEST(HostProgramTest, RefusedLoginIsReportedWithoutThePassword) {
    const QString secret = QStringLiteral("Segredo-Que-Nao-Vale");
    QString text = testdb::connectionText();
    text.replace(QStringLiteral("PASSWORD=") + testdb::settings().password,
                 QStringLiteral("PASSWORD=") + secret);
    int exitCode = -1;
    const QString out = runHost(text, QStringLiteral("connect"), &exitCode);
    EXPECT_TRUE(out.contains(QLatin1String("error connect:"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("password authentication failed"))) << out.toStdString();
    EXPECT_FALSE(out.contains(secret));
    EXPECT_EQ(exitCode, 1);
}

// Qt's own texts in the host's application are Brazilian Portuguese, as the module's are.
TEST(HostProgramTest, QtsOwnTextsArePortuguese) {
    QProcess host;
    host.start(QStringLiteral(R08_HOST_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(host.waitForFinished(60000));
    const QString help = QString::fromUtf8(host.readAllStandardOutput());
    EXPECT_TRUE(help.startsWith(QStringLiteral("Uso: "))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("\nOpções:\n"))) << help.toStdString();
}

TEST(HostConnectionTextTest, PasswordIsMaskedForDisplayAndRestoredForTheCall) {
    const QString text = QStringLiteral("SERVER NAME=s\r\nPASSWORD=abc\r\n");
    const ConnectionText::Masked masked = ConnectionText::hidePasswords(text);
    EXPECT_FALSE(masked.shown.contains(QLatin1String("abc")));
    EXPECT_TRUE(masked.shown.contains(QLatin1String("SERVER NAME=s")));
    EXPECT_EQ(ConnectionText::revealPasswords(masked.shown, masked.passwords), text);
}

}  // namespace

// The host program drives the real module library against the test database.
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include "ConnectionText.h"
#include "GTestQt.h"
#include "TestDatabase.h"

namespace {

QString runHost(const QString& connectionText, const QString& script, int* exitCode) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(connectionText.toLocal8Bit());
    file.flush();
    QProcess host;
    host.start(QStringLiteral(R08_HOST_PROGRAM),
               {QStringLiteral("--library"), QStringLiteral(R08_MODULE_LIBRARY), QStringLiteral("--connection"), file.fileName(),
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
// with it loaded, with or without the real version 7 and 6 report windows open, modeless or modal (no
// one is there to close a modal window: the host closes it, and says so).
TEST(HostProgramTest, EveryEndingIsClean) {
    const char* const scripts[] = {
        "connect,company=2,libexit,unload",           "connect,company=2,unload",
        "connect,company=2,libexit,exit",             "connect,company=2,exit",
        "connect,v7modeless,v6modeless,libexit,unload", "connect,v7modeless,v6modeless,unload",
        "connect,v7modeless,v6modeless,libexit,exit", "connect,v7modeless,v6modeless,exit",
        "connect,v7modeless,v7modal,v6modal,libexit,unload",
        "connect,v6modeless,v6modal,v7modal,exit",
    };
    const QString closed = QStringLiteral(": closed window \"R08 - Mapeamento de Câmaras de Resfriamento\"");
    for (const char* script : scripts) {
        int exitCode = -1;
        const QString out = runHost(testdb::connectionText(), QString::fromLatin1(script), &exitCode);
        QString expected = QStringLiteral("ok load\n");
        for (const QString& step : QString::fromLatin1(script).split(u',')) {
            expected += QStringLiteral("ok %1%2\n").arg(step, step.endsWith(QLatin1String("modal")) ? closed : QString());
        }
        EXPECT_EQ(out, expected) << script;
        EXPECT_EQ(exitCode, 0) << script;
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

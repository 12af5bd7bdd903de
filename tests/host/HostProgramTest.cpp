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
               {QStringLiteral("--library"), QStringLiteral(R08_MODULE_LIBRARY),
                QStringLiteral("--connection"), file.fileName(), QStringLiteral("--script"), script});
    EXPECT_TRUE(host.waitForFinished(60000));
    *exitCode = host.exitCode();
    return QString::fromUtf8(host.readAllStandardOutput());
}

TEST(HostProgramTest, ConnectsChangesCompanyAndUnloads) {
    int exitCode = -1;
    const QString out =
        runHost(testdb::connectionText(), QStringLiteral("connect,company=2,libexit,unload"), &exitCode);
    EXPECT_EQ(out, QStringLiteral("ok load\nok connect\nok company=2\nok libexit\nok unload\n"));
    EXPECT_EQ(exitCode, 0);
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

TEST(HostConnectionTextTest, PasswordIsMaskedForDisplayAndRestoredForTheCall) {
    const QString text = QStringLiteral("SERVER NAME=s\r\nPASSWORD=abc\r\n");
    const ConnectionText::Masked masked = ConnectionText::hidePasswords(text);
    EXPECT_FALSE(masked.shown.contains(QLatin1String("abc")));
    EXPECT_TRUE(masked.shown.contains(QLatin1String("SERVER NAME=s")));
    EXPECT_EQ(ConnectionText::revealPasswords(masked.shown, masked.passwords), text);
}

}  // namespace

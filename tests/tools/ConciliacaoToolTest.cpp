// r08-report --conciliacao-somente as a process: the reconciliation as text
// lines, the exit code a script reads, and no PDF.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "R08ConciliacaoFixture.h"

namespace {

struct Result {
    int exitCode = -1;
    QStringList lines;
    bool wroteFiles = false;  // in its working folder
};

Result conciliacao(const QString& day, const QStringList& more = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password set in the developer's environment must not reach the tool and change the result.
    environment.remove(QStringLiteral("R08_DB_PASSWORD"));
    QTemporaryDir dir;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(R08_REPORT_PROGRAM),
                  QStringList{QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--linha"),
                              QStringLiteral("10"), QStringLiteral("--data"), day,
                              QStringLiteral("--conciliacao-somente")} +
                      more);
    EXPECT_TRUE(process.waitForStarted(30000));
    process.write(testdb::connectionText().toLocal8Bit());
    // Closing the channel gives the tool the end of input, so it does not wait for more settings.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    Result r;
    // A crash or a timeout must not pass for a real exit code, so anything but a normal exit
    // becomes -1.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Looked at before dir goes out of scope and deletes the folder.
    r.wroteFiles = !QDir(dir.path()).entryList(QDir::Files).isEmpty();
    return r;
}

class ConciliacaoToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { r08fixture::loadConciliacaoDay(); }
};

TEST_F(ConciliacaoToolTest, ADayWithHalvesOffTheMapEndsWithFour) {
    const Result r =
        conciliacao(QStringLiteral("16/12/2026"), {QStringLiteral("--camara"), QStringLiteral("102")});
    EXPECT_EQ(r.exitCode, 4);
    ASSERT_EQ(r.lines.size(), 11);
    EXPECT_EQ(r.lines.first(), QStringLiteral("lote_outro_dia;60;1;A;105001000000602"));
    // 7 printed and 7 not printed make the 14 expected halves.
    EXPECT_EQ(r.lines.last(), QStringLiteral("total;esperadas=14;impressas=7;nao_impressas=7"));
    EXPECT_FALSE(r.wroteFiles);
}

TEST_F(ConciliacaoToolTest, ACleanDayEndsWithZeroAndADayWithoutSlaughterWithThree) {
    const Result clean = conciliacao(QStringLiteral("14/12/2026"));
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.lines.last(), QStringLiteral("total;esperadas=52;impressas=52;nao_impressas=0"));
    EXPECT_EQ(conciliacao(QStringLiteral("20/12/2026")).exitCode, 3);
    // --saida asks for a PDF, which contradicts this mode, so the run is refused with 2.
    EXPECT_EQ(conciliacao(QStringLiteral("16/12/2026"), {QStringLiteral("--saida"), QStringLiteral("x.pdf")})
                  .exitCode,
              2);
}

}  // namespace

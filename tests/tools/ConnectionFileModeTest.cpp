// The file of --conexao holds the database password: who else may read it decides whether
// r08-report refuses it, warns, or says nothing.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ReportProcess.h"

namespace {

struct ModeCase {
    const char* name;
    QFileDevice::Permissions permissions;
    QString mode;     // as the message shows it
    // Refused: exit 2 before it is read. Else the run goes on (to a server that is not there),
    // Warned: after a line of its own.
    enum { Refused, Warned, Quiet } outcome;
};

class ConnectionFileModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ConnectionFileModeTest, OthersReadingItRefuseTheFileAndTheGroupReadingItWarns) {
    const ModeCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("conexao.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A server that is not there: the run that goes on ends with its own line, and no database is needed.
    f.write(testdb::connectionText().replace(testdb::settings().socketDir, QStringLiteral("/nonexistent")).toLocal8Bit());
    f.close();
    ASSERT_TRUE(f.setPermissions(c.permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--fingerprint"), QStringLiteral("--conexao"), file},
                               Via::Nowhere);
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    if (c.outcome == ModeCase::Refused) {
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("r08-report: --conexao: %1: outros usuários podem lê-lo (modo %2), e ele "
                                           "traz a senha do banco; deixe-o só para o dono: chmod 600 %1")
                                .arg(file, c.mode));
        return;
    }
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    ASSERT_EQ(lines.size(), c.outcome == ModeCase::Warned ? 2 : 1) << r.err.toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("r08-report: Não foi possível alcançar o servidor")))
        << r.err.toStdString();
    if (c.outcome == ModeCase::Warned) {
        EXPECT_EQ(lines[0], QStringLiteral("r08-report: aviso: --conexao: %1: o grupo pode lê-lo (modo %2); chmod 600 "
                                           "%1 o deixa só para o dono")
                                .arg(file, c.mode));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionFileModeTest,
    ::testing::Values(
        ModeCase{"EveryoneReads", QFileDevice::ReadGroup | QFileDevice::ReadOther, QStringLiteral("0644"), ModeCase::Refused},
        ModeCase{"OthersButNotTheGroupRead", QFileDevice::ReadOther, QStringLiteral("0604"), ModeCase::Refused},
        ModeCase{"TheGroupReads", QFileDevice::ReadGroup, QStringLiteral("0640"), ModeCase::Warned},
        ModeCase{"OnlyTheOwnerReads", {}, QStringLiteral("0600"), ModeCase::Quiet}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace

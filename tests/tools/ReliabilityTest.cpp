// r08-report run unattended, as root, on a folder other accounts may write, and on a
// standby: no link followed and no pipe waited on under an archive's name, one run
// per folder, the password in no core dump and in no environment a library sees,
// and a standby's delay told.
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GTestQt.h"
#include "PdfText.h"
#include "R08FixtureDay.h"
#include "ReportProcess.h"
#include "Standby.h"
#include "StandbyCheck.h"
#include "StandbyDelay.h"

namespace {

// The fixture day's archive of line 10 (company 1, the session's); line 20 is company 2's.
const QString kArchive = QStringLiteral("R08-linha10-14-12-2026.pdf");
const QString kSecret = QStringLiteral("não mexa\n");

// --pasta over the fixture day.
QStringList dayInto(const QString& folder) {
    return {QStringLiteral("--pasta"), folder, QStringLiteral("--de"), kDay, QStringLiteral("--ate"), kDay};
}

mode_t typeAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Readable by its owner only, as r08-report takes a connection file.
void writeFile(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
}

// --- what is under an archive's name ----------------------------------------------------

struct EntryCase {
    const char* name;
    void (*make)(const QString& entry, const QString& outside);
    int exitCode;
    QString said;        // the file's line on standard error, after its name
    mode_t typeAfter;    // what is under the name afterwards
    bool outsideExists;  // the link's target, which is never written
};

void linkToAFile(const QString& entry, const QString& outside) {
    writeFile(outside, kSecret);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(entry).constData()), 0);
}

void danglingLink(const QString& entry, const QString& outside) {
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(entry).constData()), 0);
}

void namedPipe(const QString& entry, const QString&) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
}

void unixSocket(const QString& entry, const QString&) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(entry);
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the socket file stays
}

class ArchiveEntryTest : public ::testing::TestWithParam<EntryCase> {
protected:
    static void SetUpTestSuite() { r08fixture::loadDay(); }
};

TEST_P(ArchiveEntryTest, IsReplacedWhenALinkAndNeverOpenedWhenANode) {
    const EntryCase& c = GetParam();
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString folder = dir.filePath(QStringLiteral("arquivo"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString entry = QDir(folder).filePath(kArchive);
    const QString outside = elsewhere.filePath(QStringLiteral("passwd"));
    c.make(entry, outside);

    const Result r = runReport(dayInto(folder));
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("r08-report: %1: %2").arg(kArchive, c.said))) << r.err.toStdString();
    EXPECT_EQ(typeAt(entry), c.typeAfter);
    if (c.typeAfter == S_IFREG) {
        EXPECT_GT(pdftext::pageCount(entry), 0);
    }
    EXPECT_EQ(QFileInfo::exists(outside), c.outsideExists);
    if (c.outsideExists) {
        EXPECT_EQ(contentOf(outside), kSecret.toUtf8());
    }
    // Nothing else left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{kArchive});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveEntryTest,
    ::testing::Values(
        EntryCase{"ALinkToAFileOutside", linkToAFile, 0,
                  QStringLiteral("reescrito, 3 páginas (um link simbólico, substituído pelo arquivo)"), S_IFREG, true},
        EntryCase{"ADanglingLink", danglingLink, 0,
                  QStringLiteral("reescrito, 3 páginas (um link simbólico, substituído pelo arquivo)"), S_IFREG, false},
        EntryCase{"ANamedPipe", namedPipe, 1,
                  QStringLiteral("falhou: já existe com esse nome um pipe com nome, que não é aberto nem substituído"),
                  S_IFIFO, false},
        EntryCase{"ASocket", unixSocket, 1,
                  QStringLiteral("falhou: já existe com esse nome um socket, que não é aberto nem substituído"),
                  S_IFSOCK, false}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// --saida onto a link replaces the link; its target keeps what it held.
TEST(OutputLinkTest, TheLinkIsReplacedAndItsTargetLeftAsItWas) {
    r08fixture::loadDay();
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("passwd"));
    const QString link = dir.filePath(QStringLiteral("R08.pdf"));
    linkToAFile(link, outside);
    const Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), link});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(typeAt(link), mode_t(S_IFREG));
    EXPECT_GT(pdftext::pageCount(link), 0);
    EXPECT_EQ(contentOf(outside), kSecret.toUtf8());
}

// --- one run per folder --------------------------------------------------------------------

TEST(ArchiveFolderLockTest, ASecondRunOnTheFolderEndsWithAMessageAndWritesNothing) {
    QTemporaryDir dir;
    // Another run holds the folder.
    const int held = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const Result r = runReport(dayInto(dir.path()));
    ::close(held);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("r08-report: --pasta: %1: outro r08-report está arquivando nesta pasta; tente de "
                                    "novo quando ele terminar\n")
                         .arg(dir.path()));
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
}

// --- the session's company ------------------------------------------------------------------

TEST(ArchiveCompanyTest, TheFolderGetsTheSessionCompanysLinesOnly) {
    r08fixture::loadDay();
    QTemporaryDir dir;
    Result r = runReport(dayInto(dir.path()));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "total;gerados=1;mantidos=0;reescritos=0;sem_mapeamento=0;falhas=0\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{kArchive});

    r = runReport(dayInto(dir.path()) + QStringList{QStringLiteral("--linha"), QStringLiteral("20")});
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("r08-report: --linha: a linha de produção 20 é da empresa 2, não da "
                                                "empresa da sessão (1); arquive-a com um texto de conexão de "
                                                "DEFAULT COMPANY=2")))
        << r.err.toStdString();
}

// --- the password -----------------------------------------------------------------------------

// A run killed by SIGSEGV while it holds the password (it has read it and waits on its output, a
// named pipe, for a reader) leaves no core file, where a shell killed the same way leaves one.
TEST(SecretsTest, ARunEndedBySigsegvLeavesNoCoreFile) {
    r08fixture::loadDay();
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("saida.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cores = QStringLiteral("ulimit -c unlimited; cd \"$R08_CORE_DIR\" && ");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("R08_DB_PASSWORD"));
    environment.insert(QStringLiteral("R08_CORE_DIR"), dir.path());

    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), cores + QStringLiteral("kill -SEGV $$")});
    ASSERT_TRUE(shell.waitForFinished(30000));
    const QStringList shellCores = QDir(dir.path()).entryList({QStringLiteral("core*")}, QDir::Files);
    if (shellCores.isEmpty()) {
        GTEST_SKIP() << "this machine writes no core file into the working folder (kernel.core_pattern)";
    }
    for (const QString& core : shellCores) {
        QFile::remove(dir.filePath(core));
    }

    const QString connection = dir.filePath(QStringLiteral("conexao.txt"));
    writeFile(connection, testdb::connectionText());
    QProcess report;
    report.setProcessEnvironment(environment);
    report.start(QStringLiteral("/bin/bash"),
                 QStringList{QStringLiteral("-c"), cores + QStringLiteral("exec \"$0\" \"$@\""),
                             QStringLiteral(R08_REPORT_PROGRAM)} +
                     kFixtureDay + QStringList{QStringLiteral("--saida"), fifo, QStringLiteral("--conexao"),
                                               connection});
    ASSERT_TRUE(report.waitForStarted(30000));
    // The output is opened once the connection text is read: this open returns then.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const QString limits = QString::fromLatin1(contentOf(QStringLiteral("/proc/%1/limits").arg(report.processId())));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Max core file size +0 +0 ")).match(limits).hasMatch())
        << limits.toStdString();
    ASSERT_EQ(::kill(pid_t(report.processId()), SIGSEGV), 0);
    ASSERT_TRUE(report.waitForFinished(60000));
    ::close(reader);
    EXPECT_EQ(report.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("core*")}, QDir::Files), QStringList());
}

// A library loaded before any other (LD_PRELOAD) looks at both processes of the command from
// their initialisation: in the command the user starts, R08_CONEXAO is already wiped; the program
// that loads Qt never had it in its environment; both are not dumpable, their core limit 0.
TEST(SecretsTest, NoLibraryCodeSeesTheConnectionTextInTheEnvironment) {
    r08fixture::loadDay();
    QTemporaryDir dir;
    const QString seen = dir.filePath(QStringLiteral("visto"));
    const QString secret = dir.filePath(QStringLiteral("senha"));
    QFile secretFile(secret);
    ASSERT_TRUE(secretFile.open(QIODevice::WriteOnly));
    secretFile.write(testdb::settings().password.toUtf8());
    secretFile.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("R08_DB_PASSWORD"));
    environment.insert(QStringLiteral("R08_CONEXAO"), testdb::connectionText());
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(R08_ENVIRON_PROBE));
    environment.insert(QStringLiteral("R08_PROBE_OUT"), seen);
    environment.insert(QStringLiteral("R08_PROBE_SECRET_FILE"), secret);
    QProcess report;
    report.setProcessEnvironment(environment);
    report.start(QStringLiteral(R08_REPORT_PROGRAM), kFixtureDay + QStringList{QStringLiteral("--fingerprint")});
    ASSERT_TRUE(report.waitForFinished(120000));
    // The variable taken that early is the one the run connected with.
    EXPECT_EQ(report.exitCode(), 0) << report.readAllStandardError().toStdString();
    EXPECT_EQ(contentOf(seen),
              "bin/r08-report dumpable=0 core=0 R08_CONEXAO=ausente senha=ausente apagado=sim\n"
              "r08/r08-report-program dumpable=0 core=0 R08_CONEXAO=ausente senha=ausente apagado=nao\n");
}

// What runs before the command takes the secrets is the loading of the C library alone.
TEST(SecretsTest, TheCommandTheUserStartsNeedsTheCLibraryOnly) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(R08_REPORT_PROGRAM)});
    ASSERT_TRUE(readelf.waitForFinished(60000));
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    QStringList needed;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(QStringLiteral("\\(NEEDED\\).*\\[(.*)\\]")).globalMatch(dynamic)) {
        needed << m.captured(1);
    }
    EXPECT_EQ(needed, QStringList{QStringLiteral("libc.so.6")}) << dynamic.toStdString();
}

// --- a standby that lags --------------------------------------------------------------------

struct VerdictCase {
    const char* name;
    std::optional<qint64> seconds;
    bool paused;
    std::optional<int> explicitLimit;
    bool refused;
    QString message;  // its start; empty: nothing said
};

class StandbyVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(StandbyVerdictTest, WarnsPastTheDefaultAndRefusesPastAnExplicitLimitOrWhenPaused) {
    const VerdictCase& c = GetParam();
    data::StandbyDelay delay;
    delay.seconds = c.seconds;
    delay.paused = c.paused;
    const r08report::StandbyVerdict v = r08report::judgeStandby(delay, c.explicitLimit);
    EXPECT_EQ(v.refused, c.refused);
    EXPECT_TRUE(c.message.isEmpty() ? v.message.isEmpty() : v.message.startsWith(c.message))
        << v.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandbyVerdictTest,
    ::testing::Values(
        VerdictCase{"CaughtUp", 0, false, std::nullopt, false, {}},
        VerdictCase{"AtTheDefault", 300, false, std::nullopt, false, {}},
        VerdictCase{"PastTheDefault", 301, false, std::nullopt, false,
                    QStringLiteral("aviso: o servidor é uma réplica 301 s atrás do servidor principal (mais que 300 s)")},
        VerdictCase{"UnknownDelay", std::nullopt, false, std::nullopt, false,
                    QStringLiteral("aviso: o servidor é uma réplica com atraso desconhecido")},
        VerdictCase{"WithinAnExplicitLimit", 20, false, 60, false, {}},
        VerdictCase{"PastAnExplicitLimit", 61, false, 60, true,
                    QStringLiteral("o servidor é uma réplica 61 s atrás do servidor principal, mais que "
                                   "--atraso-maximo 60 s")},
        VerdictCase{"Paused", 2, true, std::nullopt, true,
                    QStringLiteral("o servidor é uma réplica com a reposição pausada, 2 s atrás")},
        VerdictCase{"PausedWithinAnExplicitLimit", 2, true, 600, true,
                    QStringLiteral("o servidor é uma réplica com a reposição pausada")}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// A statement run as administrator on the standby.
QString onTheStandby(const QString& sql) {
    const testdb::Standby& standby = testdb::standby();
    const QString name = QStringLiteral("standby-admin");
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(standby.socketDir);
        db.setPort(standby.port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(testdb::settings().admin);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql) && q.next()) << q.lastError().text().toStdString();
        value = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// Replay paused while it lives.
class PausedReplay {
public:
    PausedReplay() { onTheStandby(QStringLiteral("SELECT pg_wal_replay_pause()::text")); }
    ~PausedReplay() { onTheStandby(QStringLiteral("SELECT pg_wal_replay_resume()::text")); }
};

QString atrasoReplicaIn(const QString& pdf) {
    const QString meta = pdftext::run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    static const QRegularExpression field(QStringLiteral("<r08:atrasoReplica>([^<]*)</r08:atrasoReplica>"));
    const QRegularExpressionMatch m = field.match(meta);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("(sem o campo)");
}

TEST(StandbyDelayTest, APausedStandbyIsRefusedAndACaughtUpOneRecordedInTheArchive) {
    r08fixture::loadDay();
    const testdb::Standby& standby = testdb::standby();
    standby.waitForReplay();
    const QString onStandby = standby.connectionText(testdb::settings().database);
    QTemporaryDir dir;
    const QString primaryPdf = dir.filePath(QStringLiteral("principal.pdf"));
    const QString standbyPdf = dir.filePath(QStringLiteral("replica.pdf"));

    Result r = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), primaryPdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(atrasoReplicaIn(primaryPdf), QString());
    standby.waitForReplay();
    r = runReport(kFixtureDay + QStringList{QStringLiteral("--saida"), standbyPdf, QStringLiteral("--atraso-maximo"),
                                            QStringLiteral("60")},
                  Via::StandardInput, onStandby);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(atrasoReplicaIn(standbyPdf), QStringLiteral("0"));

    const PausedReplay paused;
    const QString refusal = QStringLiteral("r08-report: o servidor é uma réplica com a reposição pausada, ");
    for (const QStringList& arguments :
         {kFixtureDay + QStringList{QStringLiteral("--fingerprint")},
          kFixtureDay + QStringList{QStringLiteral("--fingerprint"), QStringLiteral("--atraso-maximo"),
                                    QStringLiteral("600")},
          QStringList{QStringLiteral("--verificar"), primaryPdf}}) {
        r = runReport(arguments, Via::StandardInput, onStandby);
        EXPECT_EQ(r.exitCode, 1) << arguments.join(u' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(refusal)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

}  // namespace

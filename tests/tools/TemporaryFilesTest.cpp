// r08-report ended by a signal while it finishes the large demo day's output (15/12/2026, the
// plant's demo database): nothing it made is left in its temporary folder or beside its output,
// whatever the signal, and it ends with the signal's own status, as a shell or a service manager
// expects.
#include <csignal>
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GTestQt.h"
#include "PlantDatabase.h"

namespace {

struct SignalCase {
    const char* name;
    const char* output;  // the file name, whose suffix names the format
    int signal;
};

// A program started with posix_spawn, so that its end is seen as the kernel reports it.
class Child {
public:
    Child(const QStringList& arguments, const QStringList& environment, const QByteArray& input) {
        std::vector<std::string> args{R08_REPORT_PROGRAM};
        for (const QString& a : arguments) {
            args.push_back(a.toStdString());
        }
        std::vector<std::string> env;
        for (const QString& e : environment) {
            env.push_back(e.toStdString());
        }
        std::vector<char*> argv, envp;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        int pipe[2];
        EXPECT_EQ(pipe2(pipe, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe[0]);
        EXPECT_EQ(write(pipe[1], input.constData(), size_t(input.size())), input.size());
        close(pipe[1]);
    }

    pid_t pid() const { return m_pid; }

    // The status waitpid gives; false while it runs.
    bool ended(int* status) { return waitpid(m_pid, status, WNOHANG) == m_pid; }
    int wait() {
        int status = 0;
        waitpid(m_pid, &status, 0);
        return status;
    }

private:
    pid_t m_pid = -1;
};

// The files in folder that the process holds open, one entry per descriptor (an open file
// without a name reads "folder/#inode (deleted)").
QStringList openFilesIn(pid_t pid, const QString& folder) {
    QStringList files;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(descriptors.filePath(fd)).symLinkTarget();
        if (target.startsWith(folder + u'/')) {
            files << target;
        }
    }
    return files;
}

// Finishing: a temporary file open twice, once as written and once as read back (qpdf reading
// the painted pages, or the workbook library writing through /proc).
bool finishing(QStringList files) {
    const qsizetype open = files.size();
    files.removeDuplicates();
    return files.size() < open;
}

class TemporaryFilesTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TemporaryFilesTest, ASignalWhileTheOutputIsFinishedLeavesNoFileAndEndsWithTheSignal) {
    const SignalCase& c = GetParam();
    QTemporaryDir root;
    const QString temporary = QDir(root.path()).filePath(QStringLiteral("tmp"));
    const QString outputs = QDir(root.path()).filePath(QStringLiteral("saida"));
    const QString runtime = QDir(root.path()).filePath(QStringLiteral("runtime"));
    for (const QString& folder : {temporary, outputs, runtime}) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("R08_DB_PASSWORD"));
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    // Qt makes its runtime folder under TMPDIR when none is set: that one is meant to stay.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    Child child({QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--linha"),
                 QStringLiteral("1"), QStringLiteral("--data"), QStringLiteral("15/12/2026"),
                 QStringLiteral("--saida"), QDir(outputs).filePath(QString::fromLatin1(c.output))},
                environment.toStringList(), plantConnectionText().toUtf8());

    int status = 0;
    bool caught = false;
    const QDeadlineTimer deadline(180000);
    while (!deadline.hasExpired()) {
        if (finishing(openFilesIn(child.pid(), temporary))) {
            caught = true;
            break;
        }
        if (child.ended(&status)) {
            break;
        }
        QThread::usleep(500);
    }
    ASSERT_TRUE(caught) << "the output was never seen being finished; exit " << WEXITSTATUS(status) << " "
                        << WIFSIGNALED(status);
    ASSERT_EQ(kill(child.pid(), c.signal), 0);
    status = child.wait();

    EXPECT_TRUE(WIFSIGNALED(status)) << "ended normally with " << WEXITSTATUS(status);
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, c.signal);
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    EXPECT_EQ(QDir(temporary).entryList(everything), QStringList());
    EXPECT_EQ(QDir(outputs).entryList(everything), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TemporaryFilesTest,
    ::testing::Values(SignalCase{"PdfTerm", "R08.pdf", SIGTERM}, SignalCase{"PdfInt", "R08.pdf", SIGINT},
                      SignalCase{"PdfHup", "R08.pdf", SIGHUP}, SignalCase{"PdfKill", "R08.pdf", SIGKILL},
                      SignalCase{"WorkbookTerm", "R08.xlsx", SIGTERM},
                      SignalCase{"WorkbookKill", "R08.xlsx", SIGKILL}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

}  // namespace

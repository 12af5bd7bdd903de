// Temporary files that outlive no process. r08-report writing the large demo day's output
// (15/12/2026, the plant's demo database) never gives a file a name in its temporary folder, at any
// moment, so that no signal, SIGKILL included, can leave one there; ended by a signal while it
// finishes the output, it leaves nothing it made there or beside its output and ends with the
// signal's own status, as a shell or a service manager expects.
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GTestQt.h"
#include "PlantDatabase.h"
#include "TemporaryFiles.h"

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

// Finishing: a temporary file open twice, once as written and once as read back (the workbook
// library writing through /proc, qpdf reading painted pages), or the file without a name beside
// the output (where the output is written aside) being written into.
bool finishing(pid_t pid, const QString& temporary, const QString& outputs) {
    QStringList files = openFilesIn(pid, temporary);
    const qsizetype open = files.size();
    files.removeDuplicates();
    if (files.size() < open) {
        return true;
    }
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QFileInfo descriptor(descriptors.filePath(fd));
        if (descriptor.symLinkTarget().startsWith(outputs + u'/') && descriptor.size() > 0) {
            return true;
        }
    }
    return false;
}

// The names given in a folder (files created or moved in) while one lives: inotify's events.
class NamesGiven {
public:
    explicit NamesGiven(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO), 0);
    }
    ~NamesGiven() { close(m_fd); }
    NamesGiven(const NamesGiven&) = delete;
    NamesGiven& operator=(const NamesGiven&) = delete;

    // Every name given since the watch began (the kernel keeps the events until they are read).
    QStringList names() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                EXPECT_FALSE(event->mask & IN_Q_OVERFLOW);
                if (event->len > 0) {
                    m_names << QFile::decodeName(event->name);
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    int m_fd;
    QStringList m_names;
};

// r08-report writing the large demo day to outputs/NAME, with its own temporary folder.
class LargeDayRun {
public:
    LargeDayRun() {
        for (const QString& folder : {temporary, outputs, runtime}) {
            EXPECT_TRUE(QDir().mkpath(folder));
        }
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    std::unique_ptr<Child> start(const char* output) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("R08_DB_PASSWORD"));
        environment.insert(QStringLiteral("TMPDIR"), temporary);
        // Qt makes its runtime folder under TMPDIR when none is set: that one is meant to stay.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return std::make_unique<Child>(
            QStringList{QStringLiteral("--conexao"), QStringLiteral("-"), QStringLiteral("--linha"),
                        QStringLiteral("1"), QStringLiteral("--data"), QStringLiteral("15/12/2026"),
                        QStringLiteral("--saida"), QDir(outputs).filePath(QString::fromLatin1(output))},
            environment.toStringList(), plantConnectionText().toUtf8());
    }

    QTemporaryDir root;
    const QString temporary = QDir(root.path()).filePath(QStringLiteral("tmp"));
    const QString outputs = QDir(root.path()).filePath(QStringLiteral("saida"));
    const QString runtime = QDir(root.path()).filePath(QStringLiteral("runtime"));
};

class NamelessTemporaryFilesTest : public ::testing::TestWithParam<const char*> {};

// A name that never exists cannot be left behind by any signal at any moment: so every moment a
// SIGKILL could leave a temporary file is covered by watching the folder through a whole run.
TEST_P(NamelessTemporaryFilesTest, NoTemporaryFileIsGivenANameAtAnyMoment) {
    const LargeDayRun run;
    NamesGiven watch(run.temporary);
    const int status = run.start(GetParam())->wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(watch.names(), QStringList());
    EXPECT_EQ(QDir(run.outputs).entryList(QDir::Files), QStringList(QString::fromLatin1(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Formats, NamelessTemporaryFilesTest, ::testing::Values("R08.pdf", "R08.xlsx", "R08.csv"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromLatin1(info.param).section(u'.', 1).toStdString();
                         });

class TemporaryFilesTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(TemporaryFilesTest, ASignalWhileTheOutputIsFinishedLeavesNoFileAndEndsWithTheSignal) {
    const SignalCase& c = GetParam();
    const LargeDayRun run;
    const QString& temporary = run.temporary;
    const QString& outputs = run.outputs;
    const std::unique_ptr<Child> started = run.start(c.output);
    Child& child = *started;

    int status = 0;
    bool caught = false;
    const QDeadlineTimer deadline(180000);
    while (!deadline.hasExpired()) {
        if (finishing(child.pid(), temporary, outputs)) {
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

// The parts themselves, in this process.

TEST(UnnamedTemporaryFileTest, HasNoNameInTheTemporaryFolderYetIsReadBackWhole) {
    QTemporaryDir folder;
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    {
        const core::UnnamedTemporaryFile file;
        ASSERT_TRUE(file.isOpen()) << file.errorString().toStdString();
        const QByteArray bytes = QByteArray("%PDF-1.4 ").repeated(1000);
        ASSERT_EQ(write(file.descriptor(), bytes.constData(), size_t(bytes.size())), bytes.size());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        FILE* stream = file.openForReading();
        ASSERT_NE(stream, nullptr);
        QByteArray read(bytes.size() + 1, '\0');
        EXPECT_EQ(fread(read.data(), 1, size_t(read.size()), stream), size_t(bytes.size()));
        fclose(stream);
        QFile byName(file.procPath());  // as a library that takes a file name opens it
        ASSERT_TRUE(byName.open(QIODevice::ReadOnly));
        EXPECT_EQ(byName.readAll(), bytes);
    }
    qputenv("TMPDIR", previous);
}

// What the process says before its end, through a pipe, and how it ends.
struct Ending {
    QByteArray said;
    int status = 0;
};

template <typename Body>
Ending inChild(Body body) {
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe[0]);
        body(pipe[1]);
        _exit(0);
    }
    close(pipe[1]);
    Ending ending;
    char buffer[64];
    for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;) {
        ending.said.append(buffer, n);
    }
    close(pipe[0]);
    waitpid(pid, &ending.status, 0);
    return ending;
}

TEST(TemporaryNameWindowTest, ATerminatingSignalWaitsForTheWindowThenEndsTheProcessWithItsStatus) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const Ending ending = inChild([signal](int out) {
            core::endOnSignalsLeavingNoTemporaryFiles();
            {
                const core::TemporaryNameWindow outer;
                {
                    const core::TemporaryNameWindow inner;
                    raise(signal);
                    write(out, "inner ", 6);
                }
                write(out, "outer ", 6);
            }
            write(out, "after", 5);  // never: the signal ends the process as the last window closes
        });
        EXPECT_EQ(ending.said, "inner outer ");
        EXPECT_TRUE(WIFSIGNALED(ending.status));
        EXPECT_EQ(WIFSIGNALED(ending.status) ? WTERMSIG(ending.status) : 0, signal);
    }
    // Without a window the signal ends the process at once; an ignored one stays ignored.
    const Ending atOnce = inChild([](int out) {
        core::endOnSignalsLeavingNoTemporaryFiles();
        raise(SIGTERM);
        write(out, "after", 5);
    });
    EXPECT_EQ(atOnce.said, "");
    EXPECT_EQ(WIFSIGNALED(atOnce.status) ? WTERMSIG(atOnce.status) : 0, SIGTERM);
    const Ending ignored = inChild([](int out) {
        signal(SIGHUP, SIG_IGN);
        core::endOnSignalsLeavingNoTemporaryFiles();
        raise(SIGHUP);
        write(out, "after", 5);
    });
    EXPECT_EQ(ignored.said, "after");
    EXPECT_TRUE(WIFEXITED(ignored.status));
}

}  // namespace

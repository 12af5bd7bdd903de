#pragma once

// What the benchmarks of report R08 share: a quiet message handler and a timed
// run of r08-report as a child process, with its own peak memory.
#include <cstdio>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// Qt's messages, each distinct one once: an offscreen window repeats its
// platform warnings for every window shown.
inline void printEachMessageOnce() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        static QSet<QString> printed;
        if (!printed.contains(message)) {
            printed.insert(message);
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });
}

// The module's connection text for a database of the private server, company 1.
inline QByteArray connectionText(const QString& socket, const QString& port, const QString& database,
                                 const QString& login, const QString& password) {
    return QStringLiteral("SERVER NAME=%1:%2/%3\nUSER NAME=%4\nPASSWORD=%5\nDEFAULT COMPANY=1\n")
        .arg(socket, port, database, login, password)
        .toUtf8();
}

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
    double peakMegabytes = 0;
};

// Runs r08-report (beside this program) with the arguments, the connection text
// on its standard input, and waits for it: wall time (to within the 20 ms it is
// looked at) and its peak resident memory.
inline ChildRun runReportProgram(const QStringList& arguments, const QByteArray& connectionText) {
    const QByteArray program =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/r08-report")).toLocal8Bit();
    std::vector<QByteArray> args{program};
    for (const QString& a : arguments) {
        args.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int input[2];
    if (pipe(input) != 0) {
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        close(input[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(input[0]);
    const ssize_t written = write(input[1], connectionText.constData(), size_t(connectionText.size()));
    close(input[1]);
    // The child's own peak, read while it runs: the peak that wait4 reports
    // would count this process's memory, which the child had until its exec.
    ChildRun run;
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    int exitStatus = 0;
    while (waitpid(pid, &exitStatus, WNOHANG) == 0) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith("VmHWM:")) {
                    run.peakMegabytes = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
                }
            }
        }
        usleep(20000);
    }
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.exitCode = written == connectionText.size() && WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1;
    return run;
}

}  // namespace bench

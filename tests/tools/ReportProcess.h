#pragma once

// r08-report run as a process, as a script runs it: the connection text never on
// its command line, the test's own password not in its environment.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PlantDatabase.h"
#include "TestDatabase.h"

inline const QString kDay = QStringLiteral("14/12/2026");
inline const QString kLine = QStringLiteral("10");

// How the connection text reaches the program: never on its command line.
enum class Via { File, StandardInput, Environment, Nowhere };

struct Result {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// shell: a bash script that runs the program as "$0" "$@" (redirections, signals), or empty.
inline Result runReport(const QStringList& arguments, Via via = Via::StandardInput,
                        const QString& connectionText = testdb::connectionText(), const QString& shell = {}) {
    QTemporaryDir dir;
    QStringList args = arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test's own environment carries the password for its fixtures: the program does not inherit it.
    environment.remove(QStringLiteral("R08_DB_PASSWORD"));
    environment.remove(QStringLiteral("R08_CONEXAO"));
    QProcess process;
    switch (via) {
        case Via::File: {
            const QString file = dir.filePath(QStringLiteral("conexao.txt"));
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // The owner's alone, as r08-report wants a file that holds a password.
            EXPECT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            f.write(connectionText.toLocal8Bit());
            f.close();
            args << QStringLiteral("--conexao") << file;
            break;
        }
        case Via::StandardInput:
            args << QStringLiteral("--conexao") << QStringLiteral("-");
            break;
        case Via::Environment:
            environment.insert(QStringLiteral("R08_CONEXAO"), connectionText);
            break;
        case Via::Nowhere:
            break;
    }
    process.setProcessEnvironment(environment);
    if (shell.isEmpty()) {
        process.start(QStringLiteral(R08_REPORT_PROGRAM), args);
    } else {
        process.start(QStringLiteral("/bin/bash"),
                      QStringList{QStringLiteral("-c"), shell, QStringLiteral(R08_REPORT_PROGRAM)} + args);
    }
    EXPECT_TRUE(process.waitForStarted(30000));
    if (via == Via::StandardInput) {
        process.write(connectionText.toLocal8Bit());
    }
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    Result r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_FALSE(args.join(u' ').contains(testdb::settings().password));
    return r;
}

// The fixture day's line and date, as r08-report takes them.
inline const QStringList kFixtureDay{QStringLiteral("--linha"), kLine, QStringLiteral("--data"), kDay};

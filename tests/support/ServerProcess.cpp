/*
 * Stops and restarts the PostgreSQL server the tests use by running pg_ctl and waiting for it to
 * finish. The path of pg_ctl and the data directory are asked of the running server and kept for
 * the life of the process, so they have to be read before the first stop. A command that fails or
 * takes too long becomes an exception with pg_ctl's error output.
 */
#include "ServerProcess.h"

#include <stdexcept>
#include <string>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include "TestDatabase.h"

namespace testdb {

namespace {

struct Cluster {
    QString pgCtl;
    QString dataDirectory;
};

// Asked of the server while it runs; kept for the start that follows a stop.
const Cluster& cluster() {
    static const Cluster c = [] {
        Connection admin(Connection::As::Admin, QStringLiteral("postgres"));
        Cluster r;
        r.pgCtl =
            admin.scalar(QStringLiteral("SELECT setting FROM pg_config WHERE name = 'BINDIR'")).toString() +
            QStringLiteral("/pg_ctl");
        r.dataDirectory = admin.scalar(QStringLiteral("SHOW data_directory")).toString();
        return r;
    }();
    return c;
}

// pg_ctl as the server's own system user, as ./run runs it.
void pgCtl(const QStringList& arguments) {
    const Cluster& c = cluster();
    // -w makes pg_ctl return after the server has stopped or accepts connections, not as soon as
    // the request is made.
    QStringList command =
        QStringList{c.pgCtl, QStringLiteral("-D"), c.dataDirectory, QStringLiteral("-w")} + arguments;
    // pg_ctl refuses to run as root, so root hands the command to the postgres user.
    if (geteuid() == 0) {
        command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                              QStringLiteral("--")} +
                  command;
    }
    QProcess process;
    process.setWorkingDirectory(QStringLiteral("/"));
    // start takes the list by reference, so by the time it runs the program name has already been
    // removed from the arguments.
    process.start(command.takeFirst(), command);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error("pg_ctl " + arguments.join(u' ').toStdString() +
                                 " failed: " + process.readAllStandardError().toStdString());
    }
}

}  // namespace

void stopServer() {
    // Fills the cached paths while the server can still answer; after the stop a start could not
    // ask for them.
    cluster();
    pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")});
}

void startServer() {
    const Settings& s = settings();
    try {
        // The same port and socket directory as before, so existing connection settings remain
        // valid after the restart.
        pgCtl({QStringLiteral("-l"), s.serverLog, QStringLiteral("-o"),
               QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1").arg(s.port).arg(s.socketDir),
               QStringLiteral("start")});
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + "\nthe shared test server did not start again; its log: " +
                                 s.serverLog.toStdString());
    }
}

}  // namespace testdb

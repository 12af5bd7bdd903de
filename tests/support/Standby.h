#pragma once

#include <QString>
#include <QStringList>

// The streaming hot standby of the private instance, started on first use through
// ./run replica (as a user starts it), for tests of the module on a read-only server.
namespace testdb {

struct Standby {
    QString socketDir;
    int port = 0;
    QString serverLog;

    // "host:port/database" as the connection text's SERVER NAME gives it.
    QString serverName(const QString& database) const;
    // The connection text of the module for `database` on the standby (the test login).
    QString connectionText(const QString& database, const QString& company = QStringLiteral("1")) const;
    // Waits until the standby has replayed everything the primary has written so far.
    void waitForReplay() const;
    // Where the standby's log ends now, and what it logged after that mark.
    qint64 logEnd() const;
    QStringList logSince(qint64 mark) const;
};

// Starts the standby once per process; throws when it cannot be started.
const Standby& standby();

}  // namespace testdb

#pragma once

#include <initializer_list>
#include <stdexcept>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Access to the private plant database that ./run test starts. Connections are
// raw Qt SQL connections, for fixtures and for looking at the server from the
// outside; the module under test goes through its own data layer.
namespace testdb {

struct Settings {
    QString socketDir;
    int port = 0;
    QString database;
    QString admin;
    QString login;
    QString password;
    QString serverLog;
};

// Read from the environment that ./run test exports; throws when it is missing.
const Settings& settings();

// The connection text of the module for the test database and login.
QString connectionText(const QString& company = QStringLiteral("1"));

// A new, open connection under a unique name; closed and removed by the holder.
class Connection {
public:
    enum class As { Admin, Login };
    explicit Connection(As who = As::Admin, const QString& database = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase& db() { return m_db; }
    // Runs one statement; throws with the server's text on failure.
    void exec(const QString& sql);
    // First column of the first row (invalid QVariant when there is no row).
    QVariant scalar(const QString& sql);
    // Backend process id of this connection.
    int backendPid();

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Empties every plant table of the test database (as administrator).
void truncatePlant(Connection& admin);

}  // namespace testdb

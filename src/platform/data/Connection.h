#pragma once

#include <functional>

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include "Dialect.h"
#include "TypeMap.h"

namespace data {

// Where a connection goes, from the text "host[:port]/database" (host may be a
// Unix-socket directory, which itself contains slashes).
struct ServerAddress {
    QString host;
    int port = -1;
    QString database;
    static ServerAddress parse(const QString& serverName);
};

// The one database connection of a module, with stored parameters. It opens on
// demand: a statement on a closed connection opens it first, and the
// after-connect handler runs before control returns to whatever caused the
// connect. A lost session is noticed when a statement fails, whatever the
// statement and whether or not the driver gives a SQLSTATE; that statement fails
// with a message that says so, and the next one connects again with the stored
// parameters.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Stored parameters.
    void setDatabase(const QString& serverName) { m_serverName = serverName; }
    QString databaseName() const { return m_serverName; }
    void setUserName(const QString& user) { m_user = user; }
    QString userName() const { return m_user; }
    void setPassword(const QString& password) { m_password = password; }
    // Extra parameters by name; an empty value removes the parameter.
    void setParam(const QString& name, const QString& value);
    QString param(const QString& name) const { return m_params.value(name); }

    void setAfterConnect(std::function<void(Connection&)> handler) { m_afterConnect = std::move(handler); }
    void setTypeMap(TypeMap map) { m_typeMap = std::move(map); }
    const TypeMap& typeMap() const { return m_typeMap; }
    const Dialect& dialect() const { return *m_dialect; }

    // Connects when closed, then runs the after-connect handler. When connecting
    // or the handler fails, the connection is closed again and the error raised.
    void open();
    void close();
    bool connected() const { return m_connected; }

    // The open Qt connection (connects first when needed, also when the driver
    // has closed a lost session by itself).
    QSqlDatabase& database();
    // Changes each time the connection is made anew; statements prepared on an
    // older session must be prepared again.
    quint64 generation() const { return m_generation; }

    // Raises the error of a failed statement as DatabaseError. When the session
    // is gone, the connection is closed first so that the next statement reconnects.
    [[noreturn]] void raise(const QSqlError& error);

private:
    bool sessionLost(const QSqlError& error) const;

    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_serverName;
    QString m_user;
    QString m_password;
    QMap<QString, QString> m_params;
    std::function<void(Connection&)> m_afterConnect;
    TypeMap m_typeMap;
    const Dialect* m_dialect;
    bool m_connected = false;
    quint64 m_generation = 0;
};

}  // namespace data

#pragma once

#include <functional>

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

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
// parameters, unless a SessionWork is open: then nothing connects again until it
// ends. The server's notices and warnings never reach standard error: the ones
// that matter become part of the next error's message.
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
    // True when the server lets this session write nothing: a hot standby, or a
    // login or database whose transactions are read-only by default. Read at
    // connect, from what the server reports when a session starts.
    bool isReadOnly() const { return m_readOnly; }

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
    friend class SessionWork;

    bool sessionLost(const QSqlError& error) const;
    // The error of a statement that wants a session while the work's one is gone.
    [[noreturn]] void raiseWorkLost();
    static void receiveNotice(void* connection, const char* message);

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
    bool m_readOnly = false;
    quint64 m_generation = 0;
    int m_openWorks = 0;        // SessionWork objects alive on this connection
    QString m_workLostMessage;  // set once the work's session is gone
    QStringList m_warnings;     // the server's warnings since the statement began
};

// A piece of work whose statements must all run on one database session, such
// as a report's generation: its scratch keys, role and company live in that
// session, so a new session would silently lack them. While a SessionWork is
// open, a lost session is never replaced: the statement that finds the loss and
// every later one fail with the lost-session message, also when the driver has
// dropped the session by itself. When the work ends, the next statement connects
// again. Works nest; the outermost one decides.
class SessionWork {
public:
    // Connects first when needed, so the work starts on a session of its own.
    explicit SessionWork(Connection& connection);
    ~SessionWork();
    SessionWork(const SessionWork&) = delete;
    SessionWork& operator=(const SessionWork&) = delete;

    // Raises the lost-session error when the session was lost during the work,
    // also when the statement that found it had its error swallowed. Call it
    // before the work's result is used.
    void check() const;

private:
    Connection& m_connection;
};

}  // namespace data

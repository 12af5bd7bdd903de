#include "Connection.h"

#include <QAtomicInt>
#include <QSqlDriver>

#include <libpq-fe.h>

#include "Error.h"

namespace data {

namespace {

// True when libpq says the connection behind a Qt PostgreSQL connection is broken.
bool libpqConnectionBad(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver names the pointer type after libpq's struct, pg_conn.
    const char* type = handle.typeName();
    if (!handle.isValid() || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0)) {
        return false;
    }
    const PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    return conn == nullptr || PQstatus(conn) == CONNECTION_BAD;
}

// The text of a failed connect or statement; never empty.
QString messageOf(const QSqlError& error) {
    const QString text = (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
    return text.isEmpty() ? QStringLiteral("O banco de dados recusou a operação sem informar o motivo.")
                          : text;
}

}  // namespace

ServerAddress ServerAddress::parse(const QString& serverName) {
    ServerAddress a;
    const qsizetype slash = serverName.lastIndexOf(u'/');
    QString hostPart = slash < 0 ? QString() : serverName.left(slash);
    a.database = slash < 0 ? serverName : serverName.mid(slash + 1);
    const qsizetype colon = hostPart.lastIndexOf(u':');
    if (colon >= 0) {
        bool ok = false;
        const int port = hostPart.mid(colon + 1).toInt(&ok);
        if (ok) {
            a.port = port;
            hostPart.truncate(colon);
        }
    }
    a.host = hostPart;
    return a;
}

Connection::Connection() : m_dialect(&moduleDialect()) {
    static QAtomicInt counter;
    m_connectionName = QStringLiteral("r08-connection-%1").arg(counter.fetchAndAddRelaxed(1));
}

Connection::~Connection() {
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void Connection::setParam(const QString& name, const QString& value) {
    if (value.isEmpty()) {
        m_params.remove(name);
    } else {
        m_params.insert(name, value);
    }
}

void Connection::open() {
    if (m_connected) {
        return;
    }
    if (m_serverName.isEmpty() && m_user.isEmpty()) {
        // Nothing was handed over yet: say so instead of trying the server's defaults.
        throw Error(QStringLiteral("A conexão com o banco de dados ainda não foi configurada."));
    }
    if (!m_db.isValid()) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        if (!m_db.isValid()) {
            throw Error(QStringLiteral("The PostgreSQL driver of Qt SQL is not available"));
        }
    }
    const ServerAddress address = ServerAddress::parse(m_serverName);
    m_db.setHostName(address.host);
    m_db.setPort(address.port);
    m_db.setDatabaseName(address.database);
    m_db.setUserName(m_user);
    m_db.setPassword(m_password);
    // Fail fast instead of hanging the user-interface thread on an unreachable server.
    // Literals follow the SQL standard (a backslash is an ordinary character) whatever
    // the server's or the login's default: the module's quoting relies on it.
    m_db.setConnectOptions(QStringLiteral("connect_timeout=15;options='-c standard_conforming_strings=on'"));
    if (!m_db.open()) {
        const QSqlError error = m_db.lastError();
        m_db.close();
        throw DatabaseError(messageOf(error), error.nativeErrorCode(), false);
    }
    m_connected = true;
    ++m_generation;
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            // A session without its role, language settings or company must not be used.
            close();
            throw;
        }
    }
}

void Connection::close() {
    if (m_db.isValid()) {
        m_db.close();
    }
    m_connected = false;
}

QSqlDatabase& Connection::database() {
    // The driver closes itself when it finds the session gone; connect anew then.
    if (m_connected && !m_db.isOpen()) {
        close();
    }
    open();
    return m_db;
}

bool Connection::sessionLost(const QSqlError& error) const {
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") ||
        state == QLatin1String("57P02") || state == QLatin1String("57P03")) {
        return true;
    }
    // A session the server ended often fails the next statement without a
    // SQLSTATE: libpq reads the server's last message, then finds the socket
    // closed. The driver then closes itself, and libpq's own state says so.
    return !m_db.isOpen() || libpqConnectionBad(m_db);
}

void Connection::raise(const QSqlError& error) {
    const bool lost = sessionLost(error);
    if (lost) {
        close();
    }
    QString text = messageOf(error);
    if (lost) {
        // The server's own words stay in the message, their first line only.
        text = QStringLiteral(
                   "A conexão com o banco de dados foi perdida; a próxima operação conecta de novo. (%1)")
                   .arg(text.section(u'\n', 0, 0).trimmed());
    }
    throw DatabaseError(text, error.nativeErrorCode(), lost);
}

}  // namespace data

#include "Connection.h"

#include <optional>

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

#include "Error.h"

namespace data {

namespace {

// The libpq connection behind a Qt PostgreSQL connection (null once the driver
// has dropped it); none when the driver is not libpq's. The driver names the
// pointer type after libpq's struct, pg_conn.
std::optional<PGconn*> libpqConnection(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const char* type = handle.typeName();
    if (!handle.isValid() || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0)) {
        return std::nullopt;
    }
    return *static_cast<PGconn* const*>(handle.constData());
}

// True when libpq says the connection behind a Qt PostgreSQL connection is broken.
bool libpqConnectionBad(const QSqlDatabase& db) {
    const std::optional<PGconn*> conn = libpqConnection(db);
    return conn && (*conn == nullptr || PQstatus(*conn) == CONNECTION_BAD);
}

// Whether the session may write: the server reports in_hot_standby and
// default_transaction_read_only to every new session (PostgreSQL 14 and later);
// older servers are asked.
bool sessionReadOnly(QSqlDatabase& db) {
    if (const std::optional<PGconn*> conn = libpqConnection(db); conn && *conn) {
        const char* standby = PQparameterStatus(*conn, "in_hot_standby");
        const char* readOnly = PQparameterStatus(*conn, "default_transaction_read_only");
        if (standby && readOnly) {
            return qstrcmp(standby, "on") == 0 || qstrcmp(readOnly, "on") == 0;
        }
    }
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SHOW transaction_read_only")) && query.next() &&
           query.value(0).toString() == QLatin1String("on");
}

const QString kLostDuringWork = QStringLiteral(
    "A conexão com o banco de dados foi perdida; a operação em andamento foi interrompida e a próxima "
    "conecta de novo.");

// The text of a failed connect or statement; never empty.
QString messageOf(const QSqlError& error) {
    const QString text = (error.databaseText().isEmpty() ? error.text() : error.databaseText()).trimmed();
    return text.isEmpty() ? QStringLiteral("O banco de dados recusou a operação sem informar o motivo.")
                          : text;
}

// A failed connect as one line: what failed and what to do, in the user's language, then libpq's or
// the server's own words in parentheses (they name the socket, host or user concerned).
QString connectFailureMessage(const QSqlError& error) {
    struct Cause {
        QStringList marks;  // SQLSTATEs or pieces of libpq's and the server's texts
        const char* sentence;
    };
    static const Cause kCauses[] = {
        {{QStringLiteral("28P01"), QStringLiteral("password authentication failed")},
         "O banco de dados recusou o usuário ou a senha; confira USER NAME e PASSWORD do texto de conexão"},
        {{QStringLiteral("no password supplied")},
         "O servidor pede uma senha e o texto de conexão não tem nenhuma; informe PASSWORD"},
        {{QStringLiteral("invalid port number"), QStringLiteral("invalid integer value")},
         "A porta do servidor não é válida; confira SERVER NAME (servidor:porta/banco, porta de 1 a 65535)"},
        {{QStringLiteral("3D000"), QStringLiteral("database \"")},
         "O banco de dados de SERVER NAME não existe nesse servidor; confira o nome depois da última barra"},
        {{QStringLiteral("28000"), QStringLiteral("no pg_hba.conf entry")},
         "O servidor não aceita esse usuário a partir deste computador; peça ao administrador do banco de "
         "dados que libere o acesso"},
        {{QStringLiteral("too many clients"), QStringLiteral("starting up"), QStringLiteral("shutting down"),
          QStringLiteral("recovery")},
         "O servidor do banco de dados não aceita conexões agora; tente de novo em alguns minutos"},
        {{QStringLiteral("could not translate host name"), QStringLiteral("Connection refused"),
          QStringLiteral("No such file or directory"), QStringLiteral("timeout expired"),
          QStringLiteral("unreachable"), QStringLiteral("No route to host"),
          QStringLiteral("could not connect")},
         "Não foi possível alcançar o servidor do banco de dados; confira SERVER NAME do texto de conexão e "
         "se "
         "o servidor está no ar"},
    };
    const QString text = messageOf(error).simplified();
    const QString state = error.nativeErrorCode();
    for (const Cause& cause : kCauses) {
        for (const QString& mark : cause.marks) {
            if (state == mark || text.contains(mark, Qt::CaseInsensitive)) {
                return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(cause.sentence), text);
            }
        }
    }
    return QStringLiteral("Não foi possível conectar ao banco de dados; confira o texto de conexão (%1)")
        .arg(text);
}

}  // namespace

ServerAddress ServerAddress::parse(const QString& serverName) {
    ServerAddress a;
    const qsizetype slash = serverName.lastIndexOf(u'/');
    QString hostPart = slash < 0 ? QString() : serverName.left(slash);
    a.database = slash < 0 ? serverName : serverName.mid(slash + 1);
    const qsizetype colon = hostPart.lastIndexOf(u':');
    if (colon >= 0 && hostPart.indexOf(u':') == colon) {
        // One colon: host:port. A port that is no number from 1 up becomes 0, which the
        // server's library refuses as an invalid port (never dropped for the default port).
        bool ok = false;
        const int port = hostPart.mid(colon + 1).toInt(&ok);
        a.port = ok && port >= 1 ? port : 0;
        hostPart.truncate(colon);
    } else if (colon >= 0) {
        // An IPv6 address has several colons: a port follows its last one only when numeric.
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
        throw DatabaseError(connectFailureMessage(error), error.nativeErrorCode(), false);
    }
    // libpq would print the server's notices on standard error; the module keeps them.
    if (const std::optional<PGconn*> conn = libpqConnection(m_db); conn && *conn) {
        PQsetNoticeProcessor(*conn, &Connection::receiveNotice, this);
    }
    m_readOnly = sessionReadOnly(m_db);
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
    m_warnings.clear();
    // The driver closes itself when it finds the session gone; connect anew then,
    // unless a work needs the session that is gone.
    if (m_connected && !m_db.isOpen()) {
        close();
    }
    if (m_openWorks > 0 && (!m_connected || !m_workLostMessage.isEmpty())) {
        raiseWorkLost();
    }
    open();
    return m_db;
}

void Connection::raiseWorkLost() {
    if (m_workLostMessage.isEmpty()) {
        m_workLostMessage = kLostDuringWork;
    }
    close();
    throw DatabaseError(m_workLostMessage, QString(), true);
}

void Connection::receiveNotice(void* connection, const char* message) {
    // "SEVERITY:  text\n"; notices below a warning are the server's chatter.
    const QString text = QString::fromUtf8(message).section(u'\n', 0, 0).simplified();
    static const QStringList kept{QStringLiteral("WARNING"), QStringLiteral("ERROR"), QStringLiteral("FATAL"),
                                  QStringLiteral("PANIC")};
    auto* self = static_cast<Connection*>(connection);
    if (kept.contains(text.section(u':', 0, 0)) && !self->m_warnings.contains(text) &&
        self->m_warnings.size() < 5) {
        self->m_warnings.append(text);
    }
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
        text = QStringLiteral("%1 (%2)").arg(
            m_openWorks > 0
                ? kLostDuringWork
                : QStringLiteral(
                      "A conexão com o banco de dados foi perdida; a próxima operação conecta de novo."),
            text.section(u'\n', 0, 0).trimmed());
    }
    // A warning the server sent before the failure often says why (a crash of another server process).
    for (const QString& warning : std::as_const(m_warnings)) {
        if (!text.contains(warning.section(u':', 1).trimmed())) {
            text += QStringLiteral(" (%1)").arg(warning);
        }
    }
    m_warnings.clear();
    if (lost && m_openWorks > 0) {
        m_workLostMessage = text;
    }
    throw DatabaseError(text, error.nativeErrorCode(), lost);
}

SessionWork::SessionWork(Connection& connection) : m_connection(connection) {
    if (m_connection.m_openWorks == 0) {
        m_connection.database();
        m_connection.m_workLostMessage.clear();
    }
    ++m_connection.m_openWorks;
}

SessionWork::~SessionWork() {
    if (--m_connection.m_openWorks == 0) {
        m_connection.m_workLostMessage.clear();
    }
}

void SessionWork::check() const {
    Connection& c = m_connection;
    // A session the driver has found gone counts as lost, even if no statement failed on it.
    if (c.m_workLostMessage.isEmpty() && (!c.m_connected || !c.m_db.isOpen() || libpqConnectionBad(c.m_db))) {
        c.m_workLostMessage = kLostDuringWork;
    }
    if (!c.m_workLostMessage.isEmpty()) {
        c.close();
        throw DatabaseError(c.m_workLostMessage, QString(), true);
    }
}

}  // namespace data

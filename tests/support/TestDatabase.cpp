/*
 * Turns the environment of a test run into settings and raw QPSQL connections to the private plant
 * database. settings() reads the variables once, and both connectionText() and every Connection
 * start from that one copy. A Connection opens in its constructor and leaves Qt's registry in its
 * destructor, so its scope is its lifetime. A missing variable, a refused login or a failed
 * statement is thrown as std::runtime_error, which ends the test at its cause.
 */
#include "TestDatabase.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

namespace testdb {

namespace {

QString env(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        throw std::runtime_error(std::string("environment variable ") + name +
                                 " is not set: run the tests through ./run test");
    }
    return value;
}

// Qt keeps connections in one registry by name, and adding a name already in use drops the older
// connection; the counter gives testdb-0, testdb-1 and so on.
QString uniqueName() {
    static QAtomicInt counter;
    return QStringLiteral("testdb-%1").arg(counter.fetchAndAddRelaxed(1));
}

}  // namespace

const Settings& settings() {
    // Filled on the first call; if env() throws, the static stays uninitialised and the next call
    // tries again.
    static const Settings s = [] {
        Settings r;
        r.socketDir = env("R08_PG_SOCKET");
        r.port = env("R08_PG_PORT").toInt();
        r.database = env("R08_TEST_DB");
        r.admin = env("R08_PG_ADMIN");
        r.login = env("R08_DB_LOGIN");
        r.password = env("R08_DB_PASSWORD");
        r.serverLog = env("R08_PG_LOG");
        return r;
    }();
    return s;
}

QString connectionText(const QString& company) {
    const Settings& s = settings();
    // The last arg() puts its four strings in together, so a %1 inside a password is not taken for
    // a placeholder.
    return QStringLiteral("SERVER NAME=%1:%2/%3\r\nUSER NAME=%4\r\nPASSWORD=%5\r\nDEFAULT COMPANY=%6\r\n")
        .arg(s.socketDir)
        .arg(s.port)
        .arg(s.database, s.login, s.password, company);
}

Connection::Connection(As who, const QString& database) : m_name(uniqueName()) {
    const Settings& s = settings();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    m_db.setHostName(s.socketDir);
    m_db.setPort(s.port);
    m_db.setDatabaseName(database.isEmpty() ? s.database : database);
    if (who == As::Admin) {
        m_db.setUserName(s.admin);
    } else {
        m_db.setUserName(s.login);
        m_db.setPassword(s.password);
    }
    if (!m_db.open()) {
        throw std::runtime_error("test connection failed: " + m_db.lastError().text().toStdString());
    }
}

Connection::~Connection() {
    m_db.close();
    // The member must let go of the connection first: removeDatabase() warns while a QSqlDatabase
    // still refers to it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::exec(const QString& sql) {
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        throw std::runtime_error(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    }
}

QVariant Connection::scalar(const QString& sql) {
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        throw std::runtime_error(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    }
    return q.next() ? q.value(0) : QVariant();
}

int Connection::backendPid() {
    return scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
}

void truncatePlant(Connection& admin) {
    // CASCADE also empties tables that reference these by foreign key.
    admin.exec(QStringLiteral(
        "TRUNCATE zanto.clausula_in_sessao, zanto.usuario_empresa, zanto_fis.empresa, "
        "zanto_pcp.linha_producao, zanto_mat.almoxarifado, zanto_mat.camara, "
        "zanto_mat.endereco_almoxarifado, zanto_pec.parametros, zanto_pec.historico_abertura_camara, "
        "zanto_pec.destino_abate, zanto_pec.pecuarista, zanto_pec.propriedade_rural, "
        "zanto_pec.ordem_compra_gado, zanto_pec.lote_abate, zanto_pec.dia, zanto_pec.tipificacao_gado, "
        "zanto_pec.motivo_desclassificacao, zanto_pec.registro_abate, zanto_pec.registro_abate_destino, "
        "zanto_pec.ponto_controle, zanto_pec.historico_anomalia CASCADE"));
}

}  // namespace testdb

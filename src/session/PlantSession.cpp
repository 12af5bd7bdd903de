#include "PlantSession.h"

#include <cmath>

#include "Dataset.h"
#include "Error.h"
#include "FormatSettings.h"
#include "Query.h"

namespace session {

namespace {

// Runs the company statement with the given code.
void runSetCompany(data::Query& query, double company) {
    const data::Dialect& d = query.connection().dialect();
    query.setSql(d.callRoutine(
        d.packageRoutine(QStringLiteral("ZANTO"), QStringLiteral("PKG_ZANTO"), QStringLiteral("SET_EMPRESA")),
        QStringLiteral("CAST(:empresa AS NUMERIC)")));
    query.setParam(QStringLiteral("empresa"), company);
    query.execSql();
}

// Objects of the plant database that the report calls beyond the plant's contract,
// as the report names them and as the server knows them.
struct ObjetoAdicional {
    const char* nome;
    const char* assinatura;
};
constexpr ObjetoAdicional kObjetosAdicionais[] = {
    {"ZANTO_PEC.PKG_DESTINO_ABATE.CONCATENA_DESTINO_CAMARA_TAB",
     "zanto_pec.pkg_destino_abate__concatena_destino_camara_tab(numeric,varchar)"},
    {"ZANTO_PEC.PKG_HISTORICO_ANOMALIA.CONCATENA_ANOMALIAS_PONTO_CTRL_TAB",
     "zanto_pec.pkg_historico_anomalia__concatena_anomalias_ponto_ctrl_tab(numeric,varchar,numeric,numeric,varchar)"},
};

// A database without them fails at connect, in one clear message, not in the middle of a report.
void verificarObjetos(data::Query& query) {
    query.setSql(objetosAusentesSql());
    data::Dataset missing;
    query.fetchInto(missing);
    if (missing.isEmpty()) {
        return;
    }
    QStringList names;
    for (missing.first(); !missing.eof(); missing.next()) {
        names.append(missing.field(0).asString());
    }
    throw data::Error(QStringLiteral("O banco de dados não tem %1, que o relatório R08 usa. O administrador do "
                                     "banco o acrescenta com o script %2, do pacote r08-report.")
                          .arg(names.join(QStringLiteral(", ")), QLatin1String(kScriptObjetos)));
}

}  // namespace

QString objetosAusentesSql() {
    QStringList rows;
    for (const ObjetoAdicional& o : kObjetosAdicionais) {
        rows.append(QStringLiteral("('%1', '%2')").arg(QLatin1String(o.nome), QLatin1String(o.assinatura)));
    }
    return QStringLiteral("SELECT nome FROM (VALUES %1) AS objeto(nome, assinatura) "
                          "WHERE to_regprocedure(assinatura) IS NULL ORDER BY nome")
        .arg(rows.join(QStringLiteral(", ")));
}

data::TypeMap typeMap() {
    using K = data::ColumnType::Kind;
    return data::TypeMap({
        {K::FormattedDecimal, 0, 38, 1, 38, QMetaType::Double},
        {K::Decimal, 0, 2, 0, 0, QMetaType::SChar},
        {K::Decimal, 3, 4, 0, 0, QMetaType::Short},
        {K::Decimal, 5, 8, 0, 0, QMetaType::Int},
        {K::DateTime, -1, -1, -1, -1, QMetaType::QDateTime},
    });
}

void afterConnect(data::Connection& connection) {
    // One statement object serves all three statements and is released however they end.
    data::Query query(connection);
    const data::Dialect& d = connection.dialect();

    // PostgreSQL roles carry no password: the login's (NOINHERIT) membership is
    // what guards the role, so there is no role password to send.
    query.setSql(d.enableRole(QStringLiteral("ZANTO_USER")));
    query.execSql();

    query.setSql(d.callRoutine(QStringLiteral("ZANTO.SET_NLS_PARAMETERS"), QString()));
    query.execSql();

    // "NaN" or "inf" reads as a number but names no company: it gives 0 like any other non-number.
    double company = 0;
    if (!core::FormatSettings::toFloat(connection.param(QString::fromLatin1(kDefaultCompanyParam)), &company) ||
        !std::isfinite(company)) {
        company = 0;
    }
    runSetCompany(query, company);

    verificarObjetos(query);
}

void setCompany(data::Connection& connection, double company) {
    data::Query query(connection);
    runSetCompany(query, company);
}

void configure(data::Connection& connection, const QString& server, const QString& user, const QString& password,
               const QString& defaultCompany) {
    connection.setTypeMap(typeMap());
    connection.setAfterConnect([](data::Connection& c) { afterConnect(c); });
    connection.setDatabase(server);
    connection.setUserName(user);
    connection.setPassword(password);
    connection.setParam(QString::fromLatin1(kDefaultCompanyParam), defaultCompany);
}

}  // namespace session

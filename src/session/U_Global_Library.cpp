#include "U_Global_Library.h"

#include <cmath>

#include "Error.h"
#include "FormatSettings.h"
#include "NotificationLog.h"
#include "Query.h"

TGlobal_Library* Global_Library = nullptr;

namespace {

// Runs the company statement with the given code.
void setCompany(data::Query& query, double company) {
    const data::Dialect& d = query.connection().dialect();
    query.setSql(d.callRoutine(
        d.packageRoutine(QStringLiteral("ZANTO"), QStringLiteral("PKG_ZANTO"), QStringLiteral("SET_EMPRESA")),
        QStringLiteral("CAST(:empresa AS NUMERIC)")));
    query.setParam(QStringLiteral("empresa"), company);
    query.execSql();
}

}  // namespace

TGlobal_Library::TGlobal_Library() {
    DBXConnection.setTypeMap(sessionTypeMap());
    DBXConnection.setAfterConnect([this](data::Connection& c) { DBXConnectionAfterConnect(c); });
}

data::TypeMap TGlobal_Library::sessionTypeMap() {
    using K = data::ColumnType::Kind;
    return data::TypeMap({
        {K::FormattedDecimal, 0, 38, 1, 38, QMetaType::Double},
        {K::Decimal, 0, 2, 0, 0, QMetaType::SChar},
        {K::Decimal, 3, 4, 0, 0, QMetaType::Short},
        {K::Decimal, 5, 8, 0, 0, QMetaType::Int},
        {K::DateTime, -1, -1, -1, -1, QMetaType::QDateTime},
    });
}

void TGlobal_Library::DBXConnectionAfterConnect(data::Connection& connection) {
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
    if (!core::FormatSettings::toFloat(connection.param(QString::fromLatin1(kDefaultCompanyParam)),
                                       &company) ||
        !std::isfinite(company)) {
        company = 0;
    }
    setCompany(query, company);
}

void TGlobal_Library::SetEmpresa(double codigo_empresa) {
    if (!std::isfinite(codigo_empresa)) {
        throw data::Error(QStringLiteral("Código de empresa inválido: %1. Informe um número.")
                              .arg(QString::number(codigo_empresa)));
    }
    data::Query query(DBXConnection);
    setCompany(query, codigo_empresa);
}

void TGlobal_Library::SaveLog(const QString& msg, const QString& Nome) {
    NotificationLog::save(msg, Nome);
}

/*
 * Holds the module's one connection and passes the work on to the session functions. The
 * constructor and conectar() hook DBXConnectionAfterConnect() to it, so each connect prepares the
 * session. SaveLog() needs no connection.
 */
#include "U_Global_Library.h"

#include <cmath>

#include "Error.h"
#include "NotificationLog.h"

TGlobal_Library* Global_Library = nullptr;

QString TGlobal_Library::objetosAusentesSql() {
    return session::objetosAusentesSql();
}

TGlobal_Library::TGlobal_Library() {
    DBXConnection.setTypeMap(sessionTypeMap());
    DBXConnection.setAfterConnect([this](data::Connection& c) { DBXConnectionAfterConnect(c); });
}

data::TypeMap TGlobal_Library::sessionTypeMap() {
    return session::typeMap();
}

void TGlobal_Library::DBXConnectionAfterConnect(data::Connection& connection) {
    session::afterConnect(connection);
}

void TGlobal_Library::conectar(const QString& server, const QString& user, const QString& password,
                               const QString& defaultCompany) {
    session::configure(DBXConnection, server, user, password, defaultCompany);
    // configure() has just set a handler of its own; this puts the object's back.
    DBXConnection.setAfterConnect([this](data::Connection& c) { DBXConnectionAfterConnect(c); });
    // Closing first makes open() start a session with the new values.
    DBXConnection.close();
    DBXConnection.open();
}

void TGlobal_Library::SetEmpresa(double codigo_empresa) {
    // NaN and infinity raise here, whereas the connect turns them into company 0.
    if (!std::isfinite(codigo_empresa)) {
        throw data::Error(QStringLiteral("Código de empresa inválido: %1. Informe um número.")
                              .arg(QString::number(codigo_empresa)));
    }
    session::setCompany(DBXConnection, codigo_empresa);
}

void TGlobal_Library::SaveLog(const QString& msg, const QString& Nome) {
    NotificationLog::save(msg, Nome);
}

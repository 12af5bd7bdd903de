#pragma once

#include <QString>

#include "Connection.h"

// A database session in the state the plant's schemas expect: the role enabled,
// the language settings and the company set at every connect. The module's
// session object sets up its one connection so; r08-report and its tasks set up
// theirs the same way, without the module's session object.
namespace session {

// The connection parameter that holds the company the session starts with.
inline constexpr const char* kDefaultCompanyParam = "DEFAULT COMPANY";
// The script that adds the objects the report calls beyond the plant's contract, where the
// package r08-report installs it (db/plant/r08_objetos.sql in the sources).
inline constexpr const char* kScriptObjetos = "/usr/share/r08/r08_objetos.sql";

// The mapping rules of values returned by any query on a session's connection.
data::TypeMap typeMap();

// Runs at every connect, in this order: enable the role, set the language
// settings, set the company from the stored "DEFAULT COMPANY", then check that
// the database has the objects the module calls beyond the plant's contract (a
// missing one fails the connect with its name and the script that adds it).
void afterConnect(data::Connection& connection);

// The statement that lists the missing objects (one row each, column "nome").
QString objetosAusentesSql();

// Sets the company of the connection's current database session; a reconnect
// returns to "DEFAULT COMPANY".
void setCompany(data::Connection& connection, double company);

// A connection set up as a session of the module (type map, after-connect
// statements) with the values of a connection text; opened by its first statement.
void configure(data::Connection& connection, const QString& server, const QString& user, const QString& password,
               const QString& defaultCompany);

}  // namespace session

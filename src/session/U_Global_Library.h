#pragma once

#include <QString>

#include "Connection.h"

// The module-wide session object: the one database connection of the module
// and the statements that bring every new database session into the state the
// plant's schemas expect (role, language settings, company).
class TGlobal_Library {
public:
    TGlobal_Library();
    TGlobal_Library(const TGlobal_Library&) = delete;
    TGlobal_Library& operator=(const TGlobal_Library&) = delete;

    // The main connection; every statement of the module runs on it.
    data::Connection DBXConnection;

    // Stores the connection values of the host's connection text and opens the
    // main connection anew.
    void conectar(const QString& server, const QString& user, const QString& password,
                  const QString& defaultCompany);

    // Runs at every connect, in this order: enable the role, set the language
    // settings, set the company from the stored "DEFAULT COMPANY", then check
    // that the database has the objects the module calls beyond the plant's
    // contract (a missing one fails the connect with its name and the script
    // that adds it).
    void DBXConnectionAfterConnect(data::Connection& connection);

    // The statement that lists the missing objects (one row each, column "nome").
    static QString objetosAusentesSql();
    // Where the package r08-report installs db/plant/r08_objetos.sql.
    static constexpr const char* kScriptObjetos = "/usr/share/r08/r08_objetos.sql";

    // Changes the company of the current database session only; a reconnect
    // returns to "DEFAULT COMPANY". A code that is not a finite number is refused.
    void SetEmpresa(double codigo_empresa);

    // Appends a notification to the daily file in "LogPDV" beside the host executable.
    void SaveLog(const QString& msg, const QString& Nome = QString());

    // The mapping rules of values returned by any query on the main connection.
    static data::TypeMap sessionTypeMap();

    static constexpr const char* kDefaultCompanyParam = "DEFAULT COMPANY";
};

extern TGlobal_Library* Global_Library;

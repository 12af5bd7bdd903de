#pragma once

#include "Connection.h"
#include "TestDatabase.h"

// Header only: the tests that use it link the data library.

// Points a connection at the test database as the demo login, as DBSyncXE would.
inline void useTestDatabase(data::Connection& c, const QString& login = {}, const QString& password = {}) {
    const testdb::Settings& s = testdb::settings();
    c.setDatabase(QStringLiteral("%1:%2/%3").arg(s.socketDir).arg(s.port).arg(s.database));
    c.setUserName(login.isEmpty() ? s.login : login);
    c.setPassword(login.isEmpty() ? s.password : password);
}

// Points a connection at the demo plant database that ./run starts beside the test
// database (same server and login); false when the environment names none.
inline bool useDemoPlantDatabase(data::Connection& c) {
    const QString plant = qEnvironmentVariable("R08_PLANT_DB");
    if (plant.isEmpty()) {
        return false;
    }
    const testdb::Settings& s = testdb::settings();
    c.setDatabase(QStringLiteral("%1:%2/%3").arg(s.socketDir).arg(s.port).arg(plant));
    return true;
}

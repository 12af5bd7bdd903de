#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "Connection.h"
#include "Error.h"
#include "Query.h"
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

// The backend of the module's connection (connects first when needed).
inline int backendPid(data::Connection& c) {
    data::Query q(c);
    q.setSql(QStringLiteral("SELECT pg_backend_pid()"));
    return q.scalar().toInt();
}

// The call fails because the database session is gone, with the message that says so.
inline void expectSessionLost(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "the call on a lost session succeeded";
    } catch (const data::DatabaseError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida"))) << e.what();
    }
}

// Ends a backend from the outside, as an administrator would, and waits until it is gone.
inline void terminateBackend(int pid) {
    testdb::Connection admin;
    admin.exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
}

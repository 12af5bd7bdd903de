#pragma once

#include <memory>

#include "TestConnection.h"
#include "U_Global_Library.h"

// Header only: the tests that use it link the session library.

// Gives a test the module's session object, configured for the test database
// the way DBSyncXE configures it, and removes it afterwards.
class ModuleSession {
public:
    explicit ModuleSession(const QString& company = QStringLiteral("1"), const QString& login = {},
                           const QString& password = {}) {
        Global_Library = new TGlobal_Library();
        data::Connection& c = Global_Library->DBXConnection;
        useTestDatabase(c, login, password);
        c.setParam(QStringLiteral("DEFAULT COMPANY"), company);
    }
    ~ModuleSession() {
        delete Global_Library;
        Global_Library = nullptr;
    }
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    data::Connection& connection() { return Global_Library->DBXConnection; }
};

/*
 * Starts the module, fills the session's connection with the host's values and opens it;
 * ensureStarted comes first because it creates Global_Library.
 */
#include "OpenSession.h"

#include "ConnectionText.h"
#include "Module.h"
#include "U_Global_Library.h"

namespace module {

void openSession(const ConnectionText& text) {
    ensureStarted();
    data::Connection& c = Global_Library->DBXConnection;
    c.setDatabase(text.serverName);
    c.setUserName(text.userName);
    c.setPassword(text.password);
    c.setParam(QString::fromLatin1(TGlobal_Library::kDefaultCompanyParam), text.defaultCompany);
    c.open();
}

}  // namespace module

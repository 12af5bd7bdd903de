#pragma once

struct ConnectionText;

namespace module {

// Opens the module's database session as DBSyncXE does: starts the module when
// needed, stores server, user, password and company (DEFAULT COMPANY, applied at
// every connect) in Global_Library's connection and connects. Errors (server
// unreachable, credentials refused) leave the call.
void openSession(const ConnectionText& text);

}  // namespace module

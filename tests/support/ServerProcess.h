#pragma once

// Stops and starts the private PostgreSQL server of ./run, for tests of a
// database that goes away and comes back. Both wait until done; both throw on failure.
namespace testdb {

void stopServer();
void startServer();

}  // namespace testdb

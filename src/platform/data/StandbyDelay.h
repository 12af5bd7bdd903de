#pragma once

#include <optional>

#include <QtGlobal>

namespace data {

class Connection;

// How far a hot standby's data is behind its primary's: the rows a session reads
// there are the primary's as of that long ago.
struct StandbyDelay {
    // Seconds between the last transaction replayed and the server's clock; 0 when the
    // standby has replayed everything it received; none when it has replayed nothing yet.
    std::optional<qint64> seconds;
    bool paused = false;  // replay paused (pg_wal_replay_pause): the delay only grows
};

// The delay of the server the connection is on; none on a server that is not in recovery.
// Reads nothing on a session that is not read-only.
std::optional<StandbyDelay> standbyDelay(Connection& connection);

}  // namespace data

#include "StandbyDelay.h"

#include <QSqlQuery>

#include "Connection.h"

namespace data {

std::optional<StandbyDelay> standbyDelay(Connection& connection) {
    QSqlDatabase& db = connection.database();  // connected first: read-only is known once connected
    if (!connection.isReadOnly()) {
        return std::nullopt;
    }
    // A standby that has replayed all it received is as current as it can know: on an idle
    // primary the last replayed transaction grows old without any delay.
    QSqlQuery query(db);
    const bool read =
        query.exec(QStringLiteral(
            "SELECT pg_is_in_recovery(),\n"
            "       CASE WHEN pg_is_in_recovery() THEN pg_is_wal_replay_paused() END,\n"
            "       CASE WHEN NOT pg_is_in_recovery() THEN NULL\n"
            "            WHEN pg_last_wal_receive_lsn() = pg_last_wal_replay_lsn()\n"
            "                 AND NOT pg_is_wal_replay_paused() THEN 0\n"
            "            ELSE floor(EXTRACT(EPOCH FROM clock_timestamp() - pg_last_xact_replay_timestamp()))\n"
            "       END::bigint")) &&
        query.next();
    if (!read) {
        connection.raise(query.lastError());
    }
    if (!query.value(0).toBool()) {
        return std::nullopt;
    }
    StandbyDelay delay;
    delay.paused = query.value(1).toBool();
    if (!query.value(2).isNull()) {
        delay.seconds = std::max<qint64>(0, query.value(2).toLongLong());
    }
    return delay;
}

}  // namespace data

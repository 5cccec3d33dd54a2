/*
 * Copies the shared clock's ODBC time byte for byte into the packed layout that log records carry.
 */
#include "common/log/LogTimestampNow.h"

#include <cstring>

#include "common/Timestamp.h"

LogTimestamp LogTimestampNow()
{
    static_assert(sizeof(TIMESTAMP_STRUCT) == sizeof(LogTimestamp));
    TIMESTAMP_STRUCT now;
    OdbcTimestampNow(now);
    LogTimestamp stamp;
    std::memcpy(&stamp, &now, sizeof(stamp));
    return stamp;
}

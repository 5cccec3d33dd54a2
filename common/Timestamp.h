#pragma once
// The database timestamp (the ODBC TIMESTAMP_STRUCT: u16 year, month, day, hour, minute, second, u32 fraction in
// nanoseconds), as it travels in parameter records and log records. Times are the machine's local time.
#include <sqltypes.h>

static_assert(sizeof(TIMESTAMP_STRUCT) == 16);

// Now with milliseconds (fraction = milliseconds x 1,000,000).
TIMESTAMP_STRUCT& OdbcTimestampNow(TIMESTAMP_STRUCT& out);

#pragma once
// The time stamp a server puts on the log records it sends.
#include "common/log/LogRecords.h"

// Now, in local time with milliseconds.
LogTimestamp LogTimestampNow();

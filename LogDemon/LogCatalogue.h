#pragma once
// The log procedures as request declarations, one per job code, derived from the kind's field lists
// (LogBinding.h): the record's own fields, the labels that stand for its code bytes and its message; the kinds with
// entries run their call once per entry.
#include "common/db/SQLCatalogue.h"

const cSQLCatalogue& LogCatalogue();

#pragma once
// The log procedures as request declarations: one per job code, each binding the record's own fields, the
// labels that stand for its code bytes and its message; the drop-item and paid-influence kinds run their call
// once per entry.
#include "common/db/SQLCatalogue.h"

const cSQLCatalogue& LogCatalogue();

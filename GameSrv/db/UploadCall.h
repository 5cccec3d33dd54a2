#pragma once
// The calls of the table uploads: parameters bound from row values in order (an i32 result output after them
// when asked for), run on the upload's own connection, results drained.
#include <initializer_list>

#include "GameSrv/db/ItemRowFile.h"
#include "GameSrv/db/MaintenanceLink.h"

namespace maintenance
{
inline RowValue Int(eRowColumn kind, std::int64_t value)
{
    return {kind, value, 0.0f, {}};
}

inline RowValue Real(float value)
{
    return {eRowColumn::F32, 0, value, {}};
}

// The driver's return of the call, or the error the drain met; with `result`, the output parameter's value
// (-1 when it came back NULL).
SQLRETURN Call(Link& link, const char* text, const RowValues& values, std::int32_t* result = nullptr);
// A call that must succeed exactly (no information) and, with a result parameter, answer 0.
bool CallExactly(Link& link, const char* text, const RowValues& values, bool withResult);
// Opens the upload's connection and empties its tables in order; every truncation must succeed exactly.
bool OpenAndEmpty(Link& link, std::initializer_list<const char*> tables, const char* dataSource, const char* user,
                  const char* password);
} // namespace maintenance

#pragma once
// Columns that a table carries but the server does not use.
#include <cstdint>
#include <string>

#include "GameSrv/data/TableReader.h"

// Reads and drops count tokens; false (with the reader's reason) when the record is cut short.
inline bool SkipColumns(cTableReader& reader, uint32_t count)
{
    std::string dropped;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!reader.Token(dropped))
            return false;
    }
    return true;
}

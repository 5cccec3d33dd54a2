#pragma once
// The requests that read and write a character's saved influences (InfluenceRecords.h holds the row).
#include <cstdint>

#include "GameSrv/db/InfluenceRecords.h"
#include "GameSrv/db/SQLRecordOf.h"

// 0x20A0 GP_CHARACTER_INFLUENCE_SELECT: the character, then the rows from byte 8 (a row's first four bytes are the
// previous row's, or the head's, unused tail).
struct sInfluenceSelectRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
};
static_assert(sizeof(sInfluenceSelectRecord) == 8);
inline constexpr std::uint32_t INFLUENCE_SELECT_MAX_ROWS = (SQL_REQUEST_BUFFER - 12) / sizeof(InfluenceSaveRow);

// 0x20A1 GP_CHARACTER_INFLUENCE_UPDATE: one call per row; each row takes back its index.
struct sInfluenceUpdateRecord
{
    std::int32_t characterIdx;
    std::uint8_t saveKind; // 0 logout or single save, 1 periodic save
    std::uint8_t unused5[3];
    std::int32_t count;
    std::int32_t result;
    // count rows follow
};
static_assert(sizeof(sInfluenceUpdateRecord) == 16);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_INFLUENCE_UPDATE, sInfluenceUpdateRecord,
                  sizeof(sInfluenceUpdateRecord) + sizeof(InfluenceSaveRow));

#pragma once
// The progression's database record: the force points' save (0x20DC). Shared by the catalogue, the player, its
// answer and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x20DC GP_CHARACTER_FORCEPOINT_UPDATE: the character's force points; the seven further values are sent as 0.
struct sForcePointUpdateRecord
{
    std::uint32_t characterIdx;
    std::uint32_t forcePoints;
    std::uint32_t reserved[7];
    std::int32_t result;
};
static_assert(sizeof(sForcePointUpdateRecord) == 40 && offsetof(sForcePointUpdateRecord, result) == 36);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_FORCEPOINT_UPDATE, sForcePointUpdateRecord);

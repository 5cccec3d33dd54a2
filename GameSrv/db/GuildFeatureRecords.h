#pragma once
// The parameter records of the guild feature requests: guild skills.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)
// 0x20C4 GP_GUILDSKILL_ADD: the step learned, its kept value for the slot, the points it costs (negative); the
// guild's points come back.
struct sGuildSkillAddRecord
{
    std::int32_t guildIdx;
    std::uint32_t skillIdx;
    std::uint16_t step;
    std::uint16_t slot;
    std::uint32_t value;
    std::int32_t pointChange;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::int32_t result;
};
static_assert(sizeof(sGuildSkillAddRecord) == 32 && offsetof(sGuildSkillAddRecord, pointChange) == 16 &&
              offsetof(sGuildSkillAddRecord, result) == 28);
#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_GUILDSKILL_ADD, sGuildSkillAddRecord);

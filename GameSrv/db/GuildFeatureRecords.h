#pragma once
// The parameter records of the guild feature requests: guild skills, unions, the guild storage's settings.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/GuildRecords.h"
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

// 0x20CF GP_GUILDINVEN_GRADE: the storage's new withdrawal limit and grades.
struct sGuildStorageSettingsRecord
{
    std::int32_t guildIdx;
    std::uint32_t limit;
    std::uint8_t moneyGrade;
    std::uint8_t itemGrade;
    std::uint8_t unused10[2];
    std::int32_t result;
};
static_assert(sizeof(sGuildStorageSettingsRecord) == 16 && offsetof(sGuildStorageSettingsRecord, moneyGrade) == 8 &&
              offsetof(sGuildStorageSettingsRecord, result) == 12);

// 0x20C6 GP_GUILDUNION_ADD: the answering master's guild and the inviting one; a refusal for a waiting time (6)
// comes back with its end.
struct sGuildUnionAddRecord
{
    std::int32_t guildIdx;
    std::int32_t otherIdx;
    TIMESTAMP_STRUCT until;
    std::int32_t result;
};
static_assert(sizeof(sGuildUnionAddRecord) == 28 && offsetof(sGuildUnionAddRecord, result) == 24);

// 0x20C7 GP_GUILDUNION_BREAK
struct sGuildUnionBreakRecord
{
    std::int32_t guildIdx;
    std::int32_t otherIdx;
    std::int32_t result;
};
static_assert(sizeof(sGuildUnionBreakRecord) == 12);
#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_GUILDUNION_ADD, sGuildUnionAddRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDUNION_BREAK, sGuildUnionBreakRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDSKILL_ADD, sGuildSkillAddRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDINVEN_GRADE, sGuildStorageSettingsRecord);

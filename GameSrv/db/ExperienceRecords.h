#pragma once
// The progression's database records: the level-up mail (0x208F), one procedure per entry chosen by its type, and
// the force points' save (0x20DC). Shared by the catalogue, the player, its answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/SQLRecordOf.h"

// The entry types: a message, up to two items, a job change.
inline constexpr std::int8_t LEVELUP_ENTRY_MESSAGE = 6;
inline constexpr std::int8_t LEVELUP_ENTRY_ITEM = 7;
inline constexpr std::int8_t LEVELUP_ENTRY_JOB_CHANGE = 8;
// The most a level posts: three entries of its own and the job change.
inline constexpr std::uint32_t LEVELUP_MAIL_ENTRIES = 4;

#pragma pack(push, 1)

struct LevelUpMailEntry
{
    std::int8_t type;
    std::int8_t message;
    std::uint8_t unused2[2];
    std::int32_t jobChange;
    std::int32_t item1;
    std::int32_t count1;
    std::int32_t item2;
    std::int32_t count2;
    std::uint8_t unused24[12];
    std::int32_t result; // out, 0 written
};
static_assert(sizeof(LevelUpMailEntry) == 40 && offsetof(LevelUpMailEntry, item1) == 8 &&
              offsetof(LevelUpMailEntry, result) == 36);

// 0x208F: the character, the level reached and its job, then `count` entries.
struct sEventPostLevelUpRecord
{
    std::int32_t characterIdx;
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint8_t unused38[2];
    std::int8_t level;
    std::uint8_t unused41[3];
    std::int32_t job;
    std::int32_t count;
    LevelUpMailEntry entries[LEVELUP_MAIL_ENTRIES];
};
static_assert(offsetof(sEventPostLevelUpRecord, level) == 40 && offsetof(sEventPostLevelUpRecord, job) == 44 &&
              offsetof(sEventPostLevelUpRecord, entries) == 52 && sizeof(sEventPostLevelUpRecord) == 212);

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

SQL_RECORD(SQL_GAME_PROCESS_EVENT_POST_INSERT_LEVELUP_MSG, sEventPostLevelUpRecord);
SQL_RECORD(SQL_GAME_PROCESS_FORCEPOINT_UPDATE, sForcePointUpdateRecord);

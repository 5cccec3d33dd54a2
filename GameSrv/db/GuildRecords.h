#pragma once
// Parameter records of the guild requests that the world server's request builders write (the handlers of these
// codes come with the guild group).
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x20B7 GP_GUILD_SELECT: the guild row follows the flag the result handler reads.
struct sGuildSelectRecord
{
    std::int32_t guildIdx;
    std::uint8_t restore;
    std::uint8_t guildRow[2737];
    std::uint8_t unused2742[2];
};
static_assert(sizeof(sGuildSelectRecord) == 2744);

// 0x20B6 GP_GUILDUSER_SELECT, 0x20C3 GP_GUILDSKILL_SELECT and 0x20C5 GP_GUILDUNION_SELECT: the row count and rows
// follow.
struct sGuildListSelectRecord
{
    std::int32_t guildIdx;
    std::uint8_t restore;
    std::uint8_t unused5[3];
    std::uint32_t count;
};
static_assert(sizeof(sGuildListSelectRecord) == 12);
inline constexpr std::uint32_t GUILDUSER_SELECT_LENGTH = 13;
inline constexpr std::uint32_t GUILDSKILL_SELECT_LENGTH = 14;

// 0x20B9 GP_GUILD_DELETE and 0x20C9 GP_GUILD_DELETE_BEGINNER
struct sGuildDeleteRecord
{
    std::int32_t guildIdx;
    std::int32_t characterIdx;
    std::int32_t result;
};
static_assert(sizeof(sGuildDeleteRecord) == 12);

// 0x20BD GP_GUILDUSER_ADD and 0x20C0 GP_GUILDUSER_GIVEPOSITION
struct sGuildUserPositionRecord
{
    std::int32_t guildIdx;
    std::int32_t characterIdx;
    std::int8_t position;
    std::uint8_t unused9[3];
    std::int32_t result;
};
static_assert(sizeof(sGuildUserPositionRecord) == 16);

// 0x20BE GP_GUILDUSER_OUT and 0x20BF, the same record for an expelled member.
struct sGuildUserOutRecord
{
    std::int32_t guildIdx;
    std::int32_t characterIdx;
    TIMESTAMP_STRUCT left;
    std::int32_t result;
};
static_assert(sizeof(sGuildUserOutRecord) == 28);

// 0x20C2 GP_GUILDMARK_UPDATE
struct sGuildMarkUpdateRecord
{
    std::int32_t guildIdx;
    std::uint32_t markFields[4]; // the mark step and registration date as the request gives them
    std::uint8_t mark[2360];
    std::int32_t result;
};
static_assert(sizeof(sGuildMarkUpdateRecord) == 2384);

// 0x20C8 GP_GUILD_CREATE_BEGINNER: the procedure overwrites the guild row's kind and its byte at 166.
struct sGuildCreateBeginnerRecord
{
    std::uint8_t guildRow[128];
    std::int32_t kind; // the requester writes 3
    std::uint8_t guildRow132[34];
    std::int8_t guildKind; // the requester writes 1, a beginner guild
    std::uint8_t guildRow167[2570];
    std::int32_t characterIdx;
    char16_t name[17];
    std::uint8_t level;
    std::uint32_t job;
    std::uint8_t unused2780[28];
    std::int32_t result;
};
static_assert(sizeof(sGuildCreateBeginnerRecord) == 2812);
static_assert(offsetof(sGuildCreateBeginnerRecord, guildKind) == 166 &&
              offsetof(sGuildCreateBeginnerRecord, characterIdx) == 2737 &&
              offsetof(sGuildCreateBeginnerRecord, level) == 2775 && offsetof(sGuildCreateBeginnerRecord, job) == 2776);

// 0x20CA GP_GUILDUSER_ADD of a beginner guild: the new member's entry, then the position the requester writes 1.
struct sBeginnerGuildUserAddRecord
{
    std::int32_t guildIdx;
    std::int32_t characterIdx;
    char16_t name[18];
    std::uint32_t job;
    std::uint8_t level;
    std::int8_t position;
    std::uint8_t unused50[2];
    std::int32_t result;
};
static_assert(sizeof(sBeginnerGuildUserAddRecord) == 56);
static_assert(offsetof(sBeginnerGuildUserAddRecord, job) == 44 && offsetof(sBeginnerGuildUserAddRecord, position) == 49);

#pragma pack(pop)

// The records the game thread posts with these codes.
SQL_RECORD(SQL_GAME_PROCESS_GUILD_SELECT, sGuildSelectRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_GUILDUSER_SELECT, sGuildListSelectRecord, GUILDUSER_SELECT_LENGTH);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_GUILDSKILL_SELECT, sGuildListSelectRecord, GUILDSKILL_SELECT_LENGTH);
SQL_RECORD(SQL_GAME_PROCESS_GUILDUNION_SELECT, sGuildListSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILD_DELETE, sGuildDeleteRecord);
SQL_RECORD(SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, sGuildDeleteRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDUSER_ADD, sGuildUserPositionRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, sGuildUserPositionRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDUSER_OUT, sGuildUserOutRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDUSER_CUT, sGuildUserOutRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDMARK_UPDATE, sGuildMarkUpdateRecord);
SQL_RECORD(SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE, sGuildCreateBeginnerRecord);
SQL_RECORD(SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD, sBeginnerGuildUserAddRecord);

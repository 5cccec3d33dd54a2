#pragma once
// The guild row and the member row as the game database returns them and the world servers pass them on, and the
// parameter records of the guild requests.
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/db/SQLRecordOf.h"
#include "GameSrv/protocol/GuildProtocol.h"

#pragma pack(push, 1)

// One guild. kind 1 is a beginner guild; a row with `deleted` set is never loaded.
struct sGuildInfo
{
    std::uint32_t guildIdx; // never 0 for a real guild
    char16_t name[31];
    std::uint8_t unused66[62];
    std::uint32_t masterIdx;
    char16_t masterName[17];
    std::uint8_t kind;
    std::int8_t level;
    std::int16_t capacity;    // the member capacity of a beginner guild
    std::int16_t storageSize; // the guild storage's slots as stored
    std::uint32_t exp;        // within the level
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::uint32_t money;      // the guild storage's money
    std::uint32_t finance;    // the master's fund
    std::uint32_t invenLimit; // storage withdrawals up to this lock the storage
    std::uint8_t moneyGrade;  // the highest grade that may take money from the storage
    std::uint8_t itemGrade;   // and items
    char16_t notice[81];
    TIMESTAMP_STRUCT markDate;
    std::uint8_t mark[GUILD_MARK_BYTES];
    std::uint8_t deleted;
};
static_assert(sizeof(sGuildInfo) == 2737);
static_assert(offsetof(sGuildInfo, masterIdx) == 128 && offsetof(sGuildInfo, kind) == 166 &&
              offsetof(sGuildInfo, exp) == 172 && offsetof(sGuildInfo, moneyGrade) == 196 &&
              offsetof(sGuildInfo, notice) == 198 && offsetof(sGuildInfo, markDate) == 360 &&
              offsetof(sGuildInfo, mark) == 376 && offsetof(sGuildInfo, deleted) == 2736);

// Guild grades; a player without guild has 0.
enum eGuildGrade : std::uint8_t
{
    GUILD_GRADE_NONE = 0,
    GUILD_GRADE_MASTER = 1,
    GUILD_GRADE_OFFICER = 2,
    GUILD_GRADE_OFFICER2 = 3,
    GUILD_GRADE_MEMBER = 6,
};
inline constexpr std::uint8_t GUILD_KIND_BEGINNER = 1;

// One member. From `channelNo` on the fields are this server's own, never stored.
struct sGuildUserInfo
{
    std::uint32_t characterIdx;
    char16_t name[17];
    std::uint8_t level;
    std::uint32_t job;
    std::uint16_t mapIdx;
    std::uint8_t grade;
    TIMESTAMP_STRUCT dayCheck; // the next day check allowed from
    std::uint32_t channelNo;   // logged in there; 0 offline
    std::uint8_t changed;      // level, job, map or channel changed since the last member update
    std::uint32_t deadline;    // presence deadline (tick) of a member on another channel; 0 none
};
static_assert(sizeof(sGuildUserInfo) == 71 && offsetof(sGuildUserInfo, channelNo) == 62);

// A learned guild skill as the skill select returns it.
struct sGuildSkillRow
{
    std::uint32_t skillIdx;
    std::uint16_t step;
};
static_assert(sizeof(sGuildSkillRow) == 6);

// 0x20B7 GP_GUILD_SELECT: the guild row follows the flag the result handler reads.
struct sGuildSelectRecord
{
    std::int32_t guildIdx;
    std::uint8_t restore;
    sGuildInfo guild;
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
// The most rows of each list that a request buffer holds.
inline constexpr std::uint32_t GUILD_USER_ROWS = (SQL_REQUEST_BUFFER - 12) / sizeof(sGuildUserInfo);
inline constexpr std::uint32_t GUILD_SKILL_ROWS = (SQL_REQUEST_BUFFER - 12) / sizeof(sGuildSkillRow);
inline constexpr std::uint32_t GUILD_UNION_ROWS = (SQL_REQUEST_BUFFER - 12) / sizeof(std::uint32_t);

// 0x20B8 GP_GUILD_CREATE
struct sGuildCreateRecord
{
    std::int32_t characterIdx;
    char16_t guildName[21];
    char16_t masterName[17];
    std::int32_t moneyChange; // the requester writes the fee, -10000
    sGuildInfo guild;
    std::uint8_t unused2821[3];
    std::int32_t result;
};
static_assert(sizeof(sGuildCreateRecord) == 2828);
static_assert(offsetof(sGuildCreateRecord, moneyChange) == 80 && offsetof(sGuildCreateRecord, result) == 2824);

// 0x20B5 GP_VERIFY_GUILD: the guilds the start is to load, the guild indices to ask for (1 to rows), the result.
struct sVerifyGuildRecord
{
    std::uint32_t expected;
    std::int32_t rows;
    std::int32_t result;
};
static_assert(sizeof(sVerifyGuildRecord) == 12);

// 0x20BA GP_GUILD_UPDATE: the notice goes only with a full save (noticeKept 0); its slot holds 40 characters.
struct sGuildUpdateRecord
{
    std::int32_t guildIdx;
    std::int8_t level;
    std::uint8_t unused5[3];
    std::uint32_t exp;
    char16_t notice[41];
    std::uint8_t unused94[2];
    std::int32_t result;
    std::int8_t noticeKept;
    std::uint8_t unused101[3];
};
static_assert(sizeof(sGuildUpdateRecord) == 104 && offsetof(sGuildUpdateRecord, result) == 96);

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

// 0x20C2 GP_GUILDMARK_UPDATE: the new mark image registered at `date` (the request's time).
struct sGuildMarkUpdateRecord
{
    std::int32_t guildIdx;
    TIMESTAMP_STRUCT date;
    std::uint8_t mark[GUILD_MARK_BYTES];
    std::int32_t result;
};
static_assert(sizeof(sGuildMarkUpdateRecord) == 2384);

// 0x20C8 GP_GUILD_CREATE_BEGINNER: the procedure overwrites the guild row's kind and its byte at 166.
struct sGuildCreateBeginnerRecord
{
    sGuildInfo guild; // the requester writes 3 as the master index and 1 as the kind
    std::int32_t characterIdx;
    char16_t name[17];
    std::uint8_t level;
    std::uint32_t job;
    std::uint8_t unused2780[28];
    std::int32_t result;
};
static_assert(sizeof(sGuildCreateBeginnerRecord) == 2812);
static_assert(offsetof(sGuildCreateBeginnerRecord, characterIdx) == 2737 &&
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

// 0x20BB GP_GUILD_LEVELUP: the guild's new level and experience and the points granted; the stored level,
// experience and points come back. byGm: a game master raised the level.
struct sGuildLevelUpRecord
{
    std::int32_t guildIdx;
    std::int8_t level;
    std::uint8_t unused5[3];
    std::uint32_t exp;
    std::uint32_t granted;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::int32_t result;
    std::uint8_t byGm;
    std::uint8_t unused29[3];
};
static_assert(sizeof(sGuildLevelUpRecord) == 32 && offsetof(sGuildLevelUpRecord, granted) == 12 &&
              offsetof(sGuildLevelUpRecord, result) == 24 && offsetof(sGuildLevelUpRecord, byGm) == 28);

// 0x20BC GP_GUILD_POINT_ADD: points added to the guild by what a character did; the stored points come back.
struct sGuildPointAddRecord
{
    std::uint32_t characterIdx;
    std::int32_t guildIdx;
    std::uint32_t added;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::int32_t result;
};
static_assert(sizeof(sGuildPointAddRecord) == 24 && offsetof(sGuildPointAddRecord, result) == 20);

// 0x20D0 GP_GUILD_FINANCE_ADD for the finance's share of a member's money gain; the stored finance comes back, at
// most 3,000,000,000.
struct sGuildFinanceRecord
{
    std::int32_t guildIdx;
    std::uint32_t amount;
    std::int32_t result; // 0 done, 1 no such guild
    std::uint32_t finance;
};
static_assert(sizeof(sGuildFinanceRecord) == 16 && offsetof(sGuildFinanceRecord, amount) == 4 &&
              offsetof(sGuildFinanceRecord, finance) == 12);

// 0x20C1 GP_GUILDUSER_DAYCHECK: the member's day check with the next one allowed from `next`.
struct sGuildDayCheckRecord
{
    std::int32_t guildIdx;
    std::int32_t characterIdx;
    TIMESTAMP_STRUCT next;
    std::int32_t result;
};
static_assert(sizeof(sGuildDayCheckRecord) == 28 && offsetof(sGuildDayCheckRecord, result) == 24);

#pragma pack(pop)

// The records the game thread posts with these codes.
SQL_RECORD(SQL_GAME_PROCESS_VERIFY_GUILD, sVerifyGuildRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILD_SELECT, sGuildSelectRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILD_CREATE, sGuildCreateRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILD_UPDATE, sGuildUpdateRecord);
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
SQL_RECORD(SQL_GAME_PROCESS_GUILD_LEVELUP, sGuildLevelUpRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILD_POINT_ADD, sGuildPointAddRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILD_FINANCE, sGuildFinanceRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDUSER_DAYCHECK, sGuildDayCheckRecord);

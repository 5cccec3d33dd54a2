#pragma once
// The guild messages of the client protocol (NM_GUILD) that the members' view of their guild is built from.
// Texts are UTF-16 in fixed slots; a calendar time is nine i32 fields of a broken-down local time.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

enum eGuildProtocol : std::uint8_t
{
    NM_GUILD_INFO = 1,
    NM_GUILD_USER_UPDATE = 17,
    NM_GUILD_USER_CONNECT = 28,
    NM_GUILD_SKILL_LIST = 34,
    NM_GUILD_UNION_LIST = 45,
};

#pragma pack(push, 1)

// A broken-down local time: seconds, minutes, hours, day of month, month from 0, years since 1900, weekday, day of
// year, daylight-saving flag.
struct GuildCalendarTime
{
    std::int32_t fields[9];
};
static_assert(sizeof(GuildCalendarTime) == 36);

// One member of protocol 1.
struct GuildMemberEntry
{
    std::uint32_t characterIdx;
    char16_t name[17];
    std::uint8_t level;
    std::uint16_t job;
    std::uint16_t mapIdx;
    std::uint8_t grade;
    std::uint32_t channelNo; // 0 offline
};
static_assert(sizeof(GuildMemberEntry) == 48);

// Protocol 1: the guild as the receiving member sees it, its member entries behind.
struct MsgGuildInfo
{
    MsgHead head;
    std::uint8_t memberCount;
    std::uint32_t guildIdx;
    char16_t name[31];
    std::uint32_t masterIdx;
    char16_t masterName[17];
    std::uint8_t kind;
    std::int8_t level;
    std::uint32_t exp;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::int16_t capacity;
    std::uint32_t money;
    std::uint32_t finance;
    std::uint32_t invenLimit;
    std::uint8_t moneyGrade;
    std::uint8_t itemGrade;
    char16_t notice[81];
    std::uint8_t grade;
    GuildCalendarTime markDate;
    std::int64_t dayCheck; // the receiver's next day check, calendar seconds; 0 when not a member
    std::uint8_t markValid;
    std::uint32_t keep[7];
};
static_assert(sizeof(MsgGuildInfo) == 373);

// Protocol 28: a member came into the game (login 1, his channel) or left it.
struct MsgGuildUserConnect
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t login;
    std::uint32_t channelNo;
};
static_assert(sizeof(MsgGuildUserConnect) == 11);

// Protocol 17: the members whose level, job, map or channel changed.
struct GuildMemberUpdate
{
    std::uint32_t characterIdx;
    std::uint8_t level;
    std::uint16_t job;
    std::uint16_t mapIdx;
    std::uint32_t channelNo;
};
static_assert(sizeof(GuildMemberUpdate) == 13);
inline constexpr std::size_t GUILD_UPDATE_ENTRIES = 50;
struct MsgGuildUserUpdate
{
    MsgHead head;
    std::uint8_t count;
    GuildMemberUpdate entries[GUILD_UPDATE_ENTRIES];
};

// Protocols 34 and 45 with no entries known here: a u32 count.
struct MsgGuildListCount
{
    MsgHead head;
    std::uint32_t count;
};
static_assert(sizeof(MsgGuildListCount) == 6);
struct GuildSkillEntry
{
    std::uint32_t skillIdx;
    std::uint16_t step;
};
static_assert(sizeof(GuildSkillEntry) == 6);

#pragma pack(pop)

#pragma pack(push, 1)
// One ally of protocol 45.
struct GuildUnionEntry
{
    std::uint32_t guildIdx;
    char16_t name[31];
    char16_t masterName[17];
    std::int8_t level;
    std::uint16_t memberCount;
    GuildCalendarTime markDate;
    std::uint8_t markValid;
};
static_assert(sizeof(GuildUnionEntry) == 140);
#pragma pack(pop)

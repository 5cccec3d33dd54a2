#pragma once
// The guild feature messages of the client protocol (NM_GUILD): guild marks, guild skills, unions, the guild
// storage's settings.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/GuildProtocol.h"

// Refusals of a guild skill beyond those of every feature (1 refused, 2 not the master).
enum eGuildSkillCode : std::uint32_t
{
    GUILD_SKILL_LAST_STEP = 3,
    GUILD_SKILL_LEVEL_LOW = 4,
    GUILD_SKILL_POINTS_LOW = 5,
    GUILD_SKILL_KEPT = 6, // step 0 of a skill the guild keeps
};

// Codes of the union requests beyond those of every feature (1 refused, 2 not the master).
enum eGuildUnionCode : std::uint32_t
{
    // The invitation (48).
    GUILD_UNION_ALLIED = 4,
    GUILD_UNION_NO_GUILD = 5,     // no guild of that name
    GUILD_UNION_REJECTING = 6,    // the inviter is in a request
    GUILD_UNION_PENDING = 7,      // the inviter's own invitation is unanswered
    GUILD_UNION_TARGET_BUSY = 8,  // the other master is in a request
    GUILD_UNION_FULL = 9,         // the own guild has all the allies it may
    GUILD_UNION_OTHER_FULL = 10,  // and the other guild
    GUILD_UNION_DECLINED = 11,    // the other master refused
    GUILD_UNION_BUSY_ANSWER = 12, // the other master was busy
    GUILD_UNION_WAIT = 13,        // a waiting time runs
    // The answer (51).
    GUILD_UNION_INVITER_NOT_MASTER = 3,
    GUILD_UNION_ANSWERED_REFUSED = 4,
    GUILD_UNION_ANSWERED_BUSY = 5,
    GUILD_UNION_WAITING = 6, // and the database's refusal for a waiting time
    // The break (53).
    GUILD_UNION_NOT_ALLIED = 3,
    // The details (56).
    GUILD_UNION_INFO_TOO_SOON = 2,
};
// A union invitation names a guild of at most this many characters.
inline constexpr std::size_t GUILD_UNION_NAME_MAX = 30;
// A member asks for an ally's details at most this often unless he forces it.
inline constexpr std::uint32_t GUILD_UNION_INFO_MS = 30000;

// Refusals of the storage settings beyond those of every feature (1 refused, 2 not the master).
enum eGuildSettingsCode : std::uint32_t
{
    GUILD_SETTINGS_UNCHANGED = 3,
    GUILD_SETTINGS_LOCKED = 4, // the storage money lock still runs
};

#pragma pack(push, 1)
struct MsgGuildSkillReq
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint16_t step;
};
static_assert(sizeof(MsgGuildSkillReq) == 8);

struct MsgGuildSkillAdded
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint16_t step;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::uint16_t slot;
    std::uint32_t value;
};
static_assert(sizeof(MsgGuildSkillAdded) == 22);

struct MsgGuildMarkUpdateReq
{
    MsgHead head;
    std::uint8_t mark[GUILD_MARK_BYTES];
};
static_assert(sizeof(MsgGuildMarkUpdateReq) == 2362);

struct MsgGuildMarkReq
{
    MsgHead head;
    std::uint32_t guildIdx;
};
static_assert(sizeof(MsgGuildMarkReq) == 6);

// A guild's mark with its registration date.
struct MsgGuildMark
{
    MsgHead head;
    std::uint32_t unused2;
    std::uint32_t guildIdx;
    GuildCalendarTime markDate;
    std::uint8_t mark[GUILD_MARK_BYTES];
};
static_assert(sizeof(MsgGuildMark) == 2406);

struct MsgGuildUnionAdded
{
    MsgHead head;
    GuildUnionEntry ally;
};
static_assert(sizeof(MsgGuildUnionAdded) == 142);

struct MsgGuildUnionInvited
{
    MsgHead head;
    std::uint32_t unused2;
    char16_t guildName[31];
};
static_assert(sizeof(MsgGuildUnionInvited) == 68);

struct MsgGuildUnionInfoReq
{
    MsgHead head;
    std::uint32_t guildIdx;
    std::uint8_t force;
};
static_assert(sizeof(MsgGuildUnionInfoReq) == 7);

// 56: the ally's head, then its members' entries.
struct MsgGuildUnionInfo
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t memberCount;
    GuildUnionEntry ally;
};
static_assert(sizeof(MsgGuildUnionInfo) == 147);

// The storage's withdrawal limit and the highest grades that may take money and items out.
struct GuildStorageSettings
{
    std::uint32_t limit;
    std::uint8_t moneyGrade;
    std::uint8_t itemGrade;
};
static_assert(sizeof(GuildStorageSettings) == 6);

struct MsgGuildStorageSettingsReq
{
    MsgHead head;
    std::uint32_t unused2;
    GuildStorageSettings settings;
};
static_assert(sizeof(MsgGuildStorageSettingsReq) == 12 && offsetof(MsgGuildStorageSettingsReq, settings) == 6);

struct MsgGuildStorageSettings
{
    MsgHead head;
    GuildStorageSettings settings;
};
static_assert(sizeof(MsgGuildStorageSettings) == 8);
#pragma pack(pop)

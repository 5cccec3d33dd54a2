#pragma once
// The guild messages of the client protocol (NM_GUILD) that the members' view of their guild is built from, and
// every NM_GUILD number (the guild features and the guild storage keep their records in the headers beside this one).
// Texts are UTF-16 in fixed slots; a calendar time is nine i32 fields of a broken-down local time.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"

// The NM_GUILD protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_GUILD(X)                                                                                               \
    X(NM_GUILD_SUMMARY, 0) /* MsgGuildSummary, to the creator of a new guild */                                        \
    X(NM_GUILD_INFO, 1)                                                                                                \
    X(NM_GUILD_INVITE_REQ, 2) /* MsgGuildInviteReq */                                                                  \
    X(NM_GUILD_INVITE_RESULT, 3)                                                                                       \
    X(NM_GUILD_INVITED, 4) /* MsgGuildInvited */                                                                       \
    X(NM_GUILD_ANSWER_REQ, 5) /* MsgGuildByteReq */                                                                    \
    X(NM_GUILD_ANSWER_RESULT, 6) /* MsgResult, or MsgGuildJoined */                                                    \
    X(NM_GUILD_USER_ADD, 7) /* MsgGuildUserAdd */                                                                      \
    X(NM_GUILD_OUT_REQ, 8) /* no body */                                                                               \
    X(NM_GUILD_OUT_RESULT, 9) /* MsgResult on a refusal, MsgHead on success */                                         \
    X(NM_GUILD_USER_OUT, 10) /* MsgGuildMember */                                                                      \
    X(NM_GUILD_CUT_REQ, 11) /* MsgGuildMemberReq */                                                                    \
    X(NM_GUILD_CUT_RESULT, 12)                                                                                         \
    X(NM_GUILD_CUT, 13) /* to the expelled: MsgHead here, 4 more bytes from another channel */                         \
    X(NM_GUILD_USER_CUT, 14) /* MsgGuildMember */                                                                      \
    X(NM_GUILD_DELETE_REQ, 15) /* no body */                                                                           \
    X(NM_GUILD_DELETE_RESULT, 16)                                                                                      \
    X(NM_GUILD_USER_UPDATE, 17)                                                                                        \
    X(NM_GUILD_POSITION_REQ, 18) /* MsgGuildPositionReq */                                                             \
    X(NM_GUILD_POSITION_RESULT, 19)                                                                                    \
    X(NM_GUILD_POSITION, 20) /* MsgGuildPosition */                                                                    \
    X(NM_GUILD_NOTICE_REQ, 21) /* the text, at most 80 characters */                                                   \
    X(NM_GUILD_NOTICE_RESULT, 22)                                                                                      \
    X(NM_GUILD_NOTICE, 23) /* to the members: the text without terminator */                                           \
    X(NM_GUILD_MARK_UPDATE_REQ, 24) /* MsgGuildMarkUpdateReq */                                                        \
    X(NM_GUILD_MARK_UPDATE_RESULT, 25) /* MsgResult, refusals only */                                                  \
    X(NM_GUILD_MARK_REQ, 26) /* MsgGuildMarkReq */                                                                     \
    X(NM_GUILD_MARK_RESULT, 27) /* MsgResult on a refusal, MsgGuildMark */                                             \
    X(NM_GUILD_USER_CONNECT, 28)                                                                                       \
    X(NM_GUILD_DAYCHECK_REQ, 29) /* no body */                                                                         \
    X(NM_GUILD_DAYCHECK_RESULT, 30) /* MsgResult on a refusal, MsgGuildDayChecked */                                   \
    X(NM_GUILD_SKILL_ADD_REQ, 31) /* MsgGuildSkillReq */                                                               \
    X(NM_GUILD_SKILL_ADD_RESULT, 32) /* MsgResult */                                                                   \
    X(NM_GUILD_SKILL_ADD, 33) /* MsgGuildSkillAdded, to the members */                                                 \
    X(NM_GUILD_SKILL_LIST, 34)                                                                                         \
    X(NM_GUILD_LEVELUP, 37) /* MsgGuildLevelUp */                                                                      \
    X(NM_GUILD_EXP, 38) /* MsgGuildExp */                                                                              \
    X(NM_GUILD_POINT_ADD, 39) /* MsgGuildPointAdd */                                                                   \
    X(NM_GUILD_STORAGE_MONEY, 40) /* MsgGuildStorageMoney, to the viewers */                                           \
    X(NM_GUILD_FINANCE, 41) /* MsgGuildValue, to the master */                                                         \
    X(NM_GUILD_BEGINNER_OUT_REQ, 42) /* no body; answered on 9 */                                                      \
    X(NM_GUILD_BEGINNER_JOIN_REQ, 43) /* no body */                                                                    \
    X(NM_GUILD_BEGINNER_RESULT, 44) /* MsgResult, or MsgGuildBeginnerJoined */                                         \
    X(NM_GUILD_UNION_LIST, 45)                                                                                         \
    X(NM_GUILD_UNION_ADDED, 46) /* MsgGuildUnionAdded, to the members */                                               \
    X(NM_GUILD_UNION_INVITE_REQ, 47) /* the other guild's name, at most 30 characters */                               \
    X(NM_GUILD_UNION_INVITE_RESULT, 48) /* MsgResult, or MsgGuildInviteBlocked (13) */                                 \
    X(NM_GUILD_UNION_INVITED, 49) /* MsgGuildUnionInvited, to the other master */                                      \
    X(NM_GUILD_UNION_ANSWER_REQ, 50) /* MsgGuildByteReq */                                                             \
    X(NM_GUILD_UNION_ANSWER_RESULT, 51) /* MsgResult, or MsgGuildInviteBlocked (6) */                                  \
    X(NM_GUILD_UNION_BREAK_REQ, 52) /* MsgGuildMarkReq's shape: u32 the ally */                                        \
    X(NM_GUILD_UNION_BREAK_RESULT, 53) /* MsgResult */                                                                 \
    X(NM_GUILD_UNION_BROKEN, 54) /* MsgGuildValue: the former ally, to the members */                                  \
    X(NM_GUILD_UNION_INFO_REQ, 55) /* MsgGuildUnionInfoReq */                                                          \
    X(NM_GUILD_UNION_INFO, 56) /* MsgGuildUnionInfo and the ally's members */                                          \
    X(NM_GUILD_STORAGE_SETTINGS_REQ, 57) /* MsgGuildStorageSettingsReq */                                              \
    X(NM_GUILD_STORAGE_SETTINGS_RESULT, 58) /* MsgResult */                                                            \
    X(NM_GUILD_STORAGE_SETTINGS, 59) /* MsgGuildStorageSettings, to the members */                                     \
    X(NM_GUILD_FINANCE_GET_REQ, 60) /* MsgGuildFinanceReq: the master takes finance */                                 \
    X(NM_GUILD_FINANCE_GET_RESULT, 61) /* MsgGuildFinanceResult, refusals too */
NYRA_PROTOCOL_ENUM(eGuildProtocol, NYRA_NM_GUILD);

// Refusal codes of the membership requests, by request.
enum eGuildCreateCode : std::uint32_t
{
    GUILD_CREATE_DONE = 0,
    GUILD_CREATE_BUSY = 1,        // a creation in flight
    GUILD_CREATE_POOR = 2,        // level below 10 or money below 10,000
    GUILD_CREATE_IN_GUILD = 3,
    GUILD_CREATE_BAD_NAME = 4,    // empty or longer than 12 characters
    GUILD_CREATE_NAME_TAKEN = 5,
    GUILD_CREATE_ITEM_LOCKED = 7, // the NPC check's item-password answer
};
enum eGuildInviteCode : std::uint32_t
{
    GUILD_INVITE_SENT = 0,
    GUILD_INVITE_REFUSED = 1,     // no guild, grade, names, not ready
    GUILD_INVITE_PENDING = 2,     // the inviter's own invitation is unanswered
    GUILD_INVITE_NOT_HERE = 3,
    GUILD_INVITE_IN_GUILD = 4,
    GUILD_INVITE_FULL = 5,
    GUILD_INVITE_DECLINED = 6,    // to the inviter: the invited refused or left
    GUILD_INVITE_BUSY_ANSWER = 7, // to the inviter: the invited is busy
    GUILD_INVITE_REJECTING = 8,   // the inviter is in a request
    GUILD_INVITE_TARGET_BUSY = 9,
    GUILD_INVITE_REJOIN_BLOCK = 10,
    GUILD_INVITE_BLOCK_END = 11, // the reply that carries the block's end
    GUILD_INVITE_TOO_HIGH = 12,  // a beginner guild: level above 29
    GUILD_INVITE_FIELD_PVP = 13,
};
enum eGuildAnswerCode : std::uint32_t
{
    GUILD_ANSWER_ACCEPT = 0,
    GUILD_ANSWER_REFUSE = 1,
    GUILD_ANSWER_BUSY = 2,
    GUILD_ANSWER_FAILED = 1,
    GUILD_ANSWERED_REFUSED = 4, // to the invited who refused
    GUILD_ANSWERED_BUSY = 5,
    GUILD_ANSWER_TOO_HIGH = 6,
};
enum eGuildMemberCode : std::uint32_t
{
    GUILD_MEMBER_DONE = 0,
    GUILD_MEMBER_REFUSED = 1,
    GUILD_MEMBER_NOT_MASTER = 2, // leave: the master cannot; expel, disband: only the master
    GUILD_DELETE_MEMBERS = 3,
    GUILD_DELETE_MONEY = 4,
    GUILD_DELETE_UNION = 6,
};
enum eGuildBeginnerCode : std::uint32_t
{
    GUILD_BEGINNER_DONE = 0,
    GUILD_BEGINNER_REFUSED = 1,
    GUILD_BEGINNER_TOO_HIGH = 3,
    GUILD_BEGINNER_PENDING = 4,
    GUILD_BEGINNER_FIELD_PVP = 5,
};
// A beginner guild takes characters up to this level.
inline constexpr std::uint8_t GUILD_BEGINNER_MAX_LEVEL = 29;
inline constexpr std::uint8_t GUILD_CREATE_MIN_LEVEL = 10;
inline constexpr std::uint32_t GUILD_CREATE_FEE = 10000;
inline constexpr std::size_t GUILD_NAME_MAX = 12;
inline constexpr std::size_t GUILD_NOTICE_MAX = 80;
enum eGuildFeatureCode : std::uint32_t
{
    GUILD_FEATURE_DONE = 0,
    GUILD_FEATURE_REFUSED = 1,
    GUILD_FEATURE_NOT_MASTER = 2,
    GUILD_DAYCHECK_DONE_TODAY = 2,
};

// A guild mark image's size, on the wire and in the guild row.
inline constexpr std::size_t GUILD_MARK_BYTES = 2360;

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

// The guild's own fields as protocols 0 and 1 show them.
struct GuildShownInfo
{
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
};
static_assert(sizeof(GuildShownInfo) == 296);

// Protocol 1: the guild as the receiving member sees it, its member entries behind.
struct MsgGuildInfo
{
    MsgHead head;
    std::uint8_t memberCount;
    GuildShownInfo guild;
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
// NM_NPC 21: the NPC and the guild name; the server forces the unit at offset 30 to the terminator.
struct MsgGuildCreateReq
{
    MsgHead head;
    std::uint32_t npcId;
    char16_t name[13];
};
static_assert(sizeof(MsgGuildCreateReq) == 32);

// 17/2: the invited character's name; the unit at offset 34 is forced to the terminator.
struct MsgGuildInviteReq
{
    MsgHead head;
    char16_t name[17];
};
static_assert(sizeof(MsgGuildInviteReq) == 36);

// 17/3 code 11, and the cancel code 6 in the same length: the invited character's rejoin-block end.
struct MsgGuildInviteBlocked
{
    MsgHead head;
    std::uint32_t code;
    std::int64_t until; // calendar seconds
};
static_assert(sizeof(MsgGuildInviteBlocked) == 14);

// 17/4 to the invited player.
struct MsgGuildInvited
{
    MsgHead head;
    char16_t inviter[17];
    char16_t guildName[31];
};
static_assert(sizeof(MsgGuildInvited) == 98);

// 17/5 answer (0 accept, 1 refuse, 2 busy).
struct MsgGuildByteReq
{
    MsgHead head;
    std::uint8_t value;
};
static_assert(sizeof(MsgGuildByteReq) == 3);

// 17/6 on success.
struct MsgGuildJoined
{
    MsgHead head;
    std::uint32_t code; // 0
    std::uint32_t guildIdx;
};
static_assert(sizeof(MsgGuildJoined) == 10);

// 17/7 to the members: the new one.
struct MsgGuildUserAdd
{
    MsgHead head;
    GuildMemberEntry member;
};
static_assert(sizeof(MsgGuildUserAdd) == 50);

// 17/10 and 17/14: the member who left or was expelled; 17/11 expel request.
struct MsgGuildMember
{
    MsgHead head;
    std::uint32_t characterIdx;
};
static_assert(sizeof(MsgGuildMember) == 6);
using MsgGuildMemberReq = MsgGuildMember;

// 17/18 grade change request and 17/20 to the members.
struct MsgGuildPosition
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint8_t grade;
};
static_assert(sizeof(MsgGuildPosition) == 7);
using MsgGuildPositionReq = MsgGuildPosition;

// 17/44 on success.
struct MsgGuildBeginnerJoined
{
    MsgHead head;
    std::uint32_t code; // 0
    std::uint32_t characterIdx;
    std::uint32_t guildIdx;
};
static_assert(sizeof(MsgGuildBeginnerJoined) == 14);

// 17/0: a new guild as its creator sees it.
struct MsgGuildSummary
{
    MsgHead head;
    GuildShownInfo guild;
    std::uint8_t one; // 1
    GuildCalendarTime markDate;
    std::uint32_t zero[2];
    std::uint8_t markValid;
    std::uint32_t keep[7];
};
static_assert(sizeof(MsgGuildSummary) == 372 && offsetof(MsgGuildSummary, markDate) == 299);

// 37 to the members: the guild went up.
struct MsgGuildLevelUp
{
    MsgHead head;
    std::int8_t level;
    std::uint32_t exp;
    std::uint32_t granted;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
};
static_assert(sizeof(MsgGuildLevelUp) == 19);

// 38 to the members.
struct MsgGuildExp
{
    MsgHead head;
    std::int8_t level;
    std::uint32_t exp;
};
static_assert(sizeof(MsgGuildExp) == 7);

// 39 to the members: points were added.
struct MsgGuildPointAdd
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint32_t remainPoint;
    std::uint32_t totalPoint;
    std::uint32_t added;
};
static_assert(sizeof(MsgGuildPointAdd) == 18);

// 41 to the master: the finance.
struct MsgGuildValue
{
    MsgHead head;
    std::uint32_t value;
};
static_assert(sizeof(MsgGuildValue) == 6);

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
// 30 to a member whose day check passed: 0 in the result's place, the next one from (calendar seconds).
struct MsgGuildDayChecked
{
    MsgHead head;
    std::uint32_t result;
    std::int64_t next;
};
static_assert(sizeof(MsgGuildDayChecked) == 14);

struct MsgPlayerGuildLooks
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t guildIdx;
    std::uint8_t grade;
    std::uint8_t kind;
    GuildCalendarTime markDate;
    std::uint8_t markValid;
    std::uint8_t markStep;
    char16_t name[31];
};
static_assert(sizeof(MsgPlayerGuildLooks) == 112 && offsetof(MsgPlayerGuildLooks, name) == 50);

struct MsgPlayerGuildMarkDate
{
    MsgHead head;
    std::uint32_t objectId;
    GuildCalendarTime markDate;
    std::uint8_t markValid;
};
static_assert(sizeof(MsgPlayerGuildMarkDate) == 43);

struct MsgPlayerGuildMarkStep
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint8_t markStep;
};
static_assert(sizeof(MsgPlayerGuildMarkStep) == 7);

#pragma pack(pop)

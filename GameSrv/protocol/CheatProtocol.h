#pragma once
// NM_CHEAT (category 10): a game master's commands and their answers (rename, hiding, moves of himself and of
// others, kick, block and freeze, items, money, monsters, levels, jobs, skills, influences, PvP points, channel
// moves and the timed events). Shared by the server, its tests and the test kit.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"
#include "common/log/LogRecords.h"

// The NM_CHEAT protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_CHEAT(X)                                                                                               \
    X(NM_CHEAT_NAME, 0) /* name -> 1 u32 code */                                                                       \
    X(NM_CHEAT_RENAME, 1)                                                                                              \
    X(NM_CHEAT_SPEED, 2) /* u32 level; no answer */                                                                    \
    X(NM_CHEAT_HIDE, 5) /* u8 1 hide, 0 show -> 6 when it changed */                                                   \
    X(NM_CHEAT_GM_HIDE, 6)                                                                                             \
    X(NM_CHEAT_UNDYING, 7) /* u8 flag -> 8 u8 flag */                                                                  \
    X(NM_CHEAT_UNDYING_DONE, 8)                                                                                        \
    X(NM_CHEAT_FIND, 9) /* name -> 10 MsgCheatFound, nothing when not here */                                          \
    X(NM_CHEAT_FOUND, 10)                                                                                              \
    X(NM_CHEAT_KICK, 13) /* name -> 14 to him, 15 name reply */                                                        \
    X(NM_CHEAT_KICKED, 14)                                                                                             \
    X(NM_CHEAT_KICK_DONE, 15)                                                                                          \
    X(NM_CHEAT_RECOVER, 16) /* no body -> 17 to the game master, 18 to the others in sight */                          \
    X(NM_CHEAT_RECOVER_DONE, 17) /* u32 HP, u32 MP */                                                                  \
    X(NM_CHEAT_RECOVER_SEEN, 18) /* u32 object id, u32 HP, u32 MP */                                                   \
    X(NM_CHEAT_REBIRTH, 19) /* no body -> 20 to the game master, 21 to the others in sight */                          \
    X(NM_CHEAT_REBIRTH_DONE, 20) /* u32 HP, u32 MP */                                                                  \
    X(NM_CHEAT_REBIRTH_SEEN, 21) /* u32 object id, u32 HP, u32 MP */                                                   \
    X(NM_CHEAT_MOVE, 22) /* MsgCheatMoveReq -> 24, or 23 u32 1 */                                                      \
    X(NM_CHEAT_MOVE_FAIL, 23)                                                                                          \
    X(NM_CHEAT_POSITION, 24) /* MsgCheatPosition */                                                                    \
    X(NM_CHEAT_TELEPORT, 25) /* MsgCheatTeleportReq -> 24, or NM_PLAYER 9 u32 1 */                                     \
    X(NM_CHEAT_GOTO, 26) /* name -> 24, 27 name reply */                                                               \
    X(NM_CHEAT_GOTO_DONE, 27)                                                                                          \
    X(NM_CHEAT_PLACE, 28) /* MsgCheatPlaceReq -> 24 about him, 29 name reply */                                        \
    X(NM_CHEAT_PLACE_DONE, 29)                                                                                         \
    X(NM_CHEAT_SUMMON, 30) /* name -> 24 about him, 31 name reply */                                                   \
    X(NM_CHEAT_SUMMON_DONE, 31)                                                                                        \
    X(NM_CHEAT_WHERE, 32) /* name -> 33 here, else 34 from the database */                                             \
    X(NM_CHEAT_WHERE_HERE, 33) /* MsgCheatWhereHere */                                                                 \
    X(NM_CHEAT_CHANNEL, 34)                                                                                            \
    X(NM_CHEAT_BLOCK_REQ, 35) /* MsgCheatNameValue minutes -> 36 to him, 37 to the blocked */                          \
    X(NM_CHEAT_BLOCK, 36)                                                                                              \
    X(NM_CHEAT_BLOCKED, 37)                                                                                            \
    X(NM_CHEAT_RELEASE_REQ, 38) /* name -> 40, 41 to the released */                                                   \
    X(NM_CHEAT_RELEASE, 40)                                                                                            \
    X(NM_CHEAT_UNBLOCKED, 41)                                                                                          \
    X(NM_CHEAT_BLOCK_LOG_REQ, 42) /* name -> 43 rows, or 44 u32 code */                                                \
    X(NM_CHEAT_BLOCK_LOG, 43)                                                                                          \
    X(NM_CHEAT_BLOCK_LOG_FAIL, 44)                                                                                     \
    X(NM_CHEAT_CHANNEL_MOVE, 45) /* u16 channel -> 46 u32 code */                                                      \
    X(NM_CHEAT_CHANNEL_MOVE_DONE, 46)                                                                                  \
    X(NM_CHEAT_ROOM_LIST, 47) /* no body -> 48 MsgCheatRoomListHead and n x u32 room number */                         \
    X(NM_CHEAT_ROOM_LIST_DONE, 48)                                                                                     \
    X(NM_CHEAT_MAP, 49) /* MsgCheatMapReq -> 50 u32 code on refusal */                                                 \
    X(NM_CHEAT_MAP_FAIL, 50)                                                                                           \
    X(NM_CHEAT_TUTORIAL_MAP, 51) /* MsgCheatTeleportReq -> 52 u32 1 on refusal */                                      \
    X(NM_CHEAT_TUTORIAL_MAP_FAIL, 52)                                                                                  \
    X(NM_CHEAT_FREEZE, 53) /* MsgCheatNameValue milliseconds -> 54 to him, 56 around him, 55 name reply */             \
    X(NM_CHEAT_FROZEN, 54)                                                                                             \
    X(NM_CHEAT_FREEZE_DONE, 55)                                                                                        \
    X(NM_CHEAT_FROZEN_SEEN, 56) /* u32 object id */                                                                    \
    X(NM_CHEAT_UNFREEZE, 57) /* name -> 58 to him, 60 around him, 59 name reply */                                     \
    X(NM_CHEAT_UNFROZEN, 58)                                                                                           \
    X(NM_CHEAT_UNFREEZE_DONE, 59)                                                                                      \
    X(NM_CHEAT_UNFROZEN_SEEN, 60) /* u32 object id */                                                                  \
    X(NM_CHEAT_KILL_AROUND, 62) /* no body; no answer */                                                               \
    X(NM_CHEAT_KILL_AROUND_BY, 63) /* no body; no answer */                                                            \
    X(NM_CHEAT_LEVEL_UP, 64) /* u8 levels; no answer */                                                                \
    X(NM_CHEAT_SXP_LEVEL_UP, 65) /* u8 levels; NM_PLAYER 45 and 46 when raised */                                      \
    X(NM_CHEAT_GUILD_LEVEL_UP, 66) /* u8 levels -> 67 u32 code */                                                      \
    X(NM_CHEAT_GUILD_LEVEL_UP_DONE, 67)                                                                                \
    X(NM_CHEAT_ITEM_INSERT, 68) /* u32 item, u16 count, u8 level, 6 x u32 words -> 69 */                               \
    X(NM_CHEAT_ITEM_INSERTED, 69) /* u32 0, u8 n, n records once stored */                                             \
    X(NM_CHEAT_ENHANCED_ITEM_INSERT, 70) /* u8 n, n x (u32 item, u16 count, u8 level, 5 x u32 cards) -> 69 */          \
    X(NM_CHEAT_MONEY, 71) /* i32 amount 1 to 1,000,000,000 -> the money notice */                                      \
    X(NM_CHEAT_MONSTER_ADD, 72) /* u32 monster class, u8 count; no answer */                                           \
    X(NM_CHEAT_MONSTER_KILL, 73) /* u32 monster id; no answer */                                                       \
    X(NM_CHEAT_MONSTER_KILL_BY, 74) /* u32 monster id; no answer */                                                    \
    X(NM_CHEAT_SKILL, 75) /* MsgCheatSkillReq -> 76 once stored, or 77 u32 code */                                     \
    X(NM_CHEAT_SKILL_DONE, 76) /* MsgSkillAdded: the skill and its step */                                             \
    X(NM_CHEAT_SKILL_FAIL, 77)                                                                                         \
    X(NM_CHEAT_INFLUENCE, 78) /* u32 character, u32 influence -> 80 to that player, or 79 u32 1 */                     \
    X(NM_CHEAT_INFLUENCE_FAIL, 79)                                                                                     \
    X(NM_CHEAT_INFLUENCE_ADDED, 80) /* u32 influence */                                                                \
    X(NM_CHEAT_AREA_INFLUENCE, 81) /* f32 x, f32 y, u32 influence -> 80 to each player, or 82 u32 1 */                 \
    X(NM_CHEAT_AREA_INFLUENCE_NONE, 82)                                                                                \
    X(NM_CHEAT_JOB, 84) /* u32 job -> 85 u32 code on refusal */                                                        \
    X(NM_CHEAT_JOB_FAIL, 85)                                                                                           \
    X(NM_CHEAT_FORCE_POINT, 86) /* u32 points -> NM_PLAYER 71, or 87 u32 code */                                       \
    X(NM_CHEAT_FORCE_POINT_FAIL, 87)                                                                                   \
    X(NM_CHEAT_INSPECT, 88) /* name -> 89 MsgCheatInspect, or u32 code */                                              \
    X(NM_CHEAT_INSPECT_DONE, 89)                                                                                       \
    X(NM_CHEAT_THEME_USERS, 90) /* name -> 91 MsgCheatThemeUsersHead and its rows, or u32 code */                      \
    X(NM_CHEAT_THEME_USERS_DONE, 91)                                                                                   \
    X(NM_CHEAT_THEME_RESET_REQ, 92) /* u32 character, u16, u8 -> 93 u32 code */                                        \
    X(NM_CHEAT_THEME_RESET, 93)                                                                                        \
    X(NM_CHEAT_THEME_RESET_DONE, 94)                                                                                   \
    X(NM_CHEAT_EVENT_LIST, 95) /* no body -> 96 MsgCheatEventListHead and the entries, or u32 code */                  \
    X(NM_CHEAT_EVENT_LIST_DONE, 96)                                                                                    \
    X(NM_CHEAT_EVENT_ADD, 97) /* MsgCheatEventAddReq -> 98 u32 code */                                                 \
    X(NM_CHEAT_EVENT_ADD_DONE, 98)                                                                                     \
    X(NM_CHEAT_EVENT_END, 99) /* u32 event -> 100 u32 code */                                                          \
    X(NM_CHEAT_EVENT_END_DONE, 100)                                                                                    \
    X(NM_CHEAT_PVP_POINT, 101) /* u32 points 1 to 9,999 -> 102 u32 code */                                             \
    X(NM_CHEAT_PVP_POINT_DONE, 102)                                                                                    \
    X(NM_CHEAT_INVENTORY_RESET, 103) /* no body -> 104 */                                                              \
    X(NM_CHEAT_INVENTORY_RESET_DONE, 104) /* u32 0, u32 n, n x u16 slots once stored */                                \
    X(NM_CHEAT_MAKESKILL, 107) /* MsgCheatMakeSkillReq -> 108 once stored */                                           \
    X(NM_CHEAT_MAKESKILL_DONE, 108) /* MsgCheatMakeSkillDone and n u32 recipes; or u32 code */
NYRA_PROTOCOL_ENUM(eCheatProtocol, NYRA_NM_CHEAT);

// Refusals of the game master's item creation (69) and bag reset (104).
enum class eCheatItemResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    Pending = 2,
    Busy = 3, // the reset: not standing or walking
};

// Result codes of the game master's commands.
enum class eCheatRefusal : std::uint32_t
{
    Refused = 1,
    NoTarget = 2,        // no such character
    ThemeNoTarget = 5,   // the theme reset's character is not here
    ThemeResetPending = 6,
    NoThemeUser = 3, // the theme users' character has no theme record
};

// The force points' refusals (87).
// The guild raise's codes (67).
enum class eCheatGuildLevel : std::uint32_t
{
    Done = 0,
    Refused = 1,   // no levels, or the raise could not be stored
    NoGuild = 2,
    PastTop = 3,   // the guild table has no such level
    Beginner = 4,  // a beginner guild does not grow
};

enum class eCheatForceRefusal : std::uint32_t
{
    Capped = 3, // nothing could be added
    Zero = 4,
};

// The name replies' codes of the commands on a named character (27, 29, 31, 59).
enum class eCheatTarget : std::uint32_t
{
    Done = 0,
    Absent = 1,   // the summon's character is not here
    Refused = 2,  // not here (27, 29, 59), or neither standing nor walking (31)
    OtherMap = 4, // the summon's character stands on another map
};

// The kick's answer (15): its character unknown, or not in the world.
enum class eCheatKick : std::uint32_t
{
    Done = 0,
    Unknown = 2,
    NotInWorld = 3,
};

// The answers of the timed events' commands (96, 98, 100).
enum class eCheatEventResult : std::uint32_t
{
    Done = 0,
    Refused = 1,    // not posted
    Clash = 2,      // an event of the same group overlaps
    Pending = 3,    // an earlier add still in flight
    NoIndex = 4,    // the database gave the event no index
    Ended = 5,      // the end is not more than a second ahead
    NoInfluence = 6,
    Empty = 2,      // the list has no event
    EndPending = 2, // an earlier end still in flight
};

// The job change's refusals (85).
enum class eCheatJobRefusal : std::uint32_t
{
    NotInTree = 1, // or not posted
    Pending = 2,
};

// The special channels a game master moves to (45).
inline constexpr std::uint16_t CHEAT_PVP_CHANNELS[] = {101, 102};
inline constexpr std::uint16_t CHEAT_THEME_CHANNELS[] = {200, 201, 202, 203, 501};

#pragma pack(push, 1)
// A command on a named character: 17 UTF-16 units, the last one forced to 0 before use.
struct MsgCheatNameReq
{
    MsgHead head;
    char16_t name[CHARACTER_NAME_UNITS];
};
static_assert(sizeof(MsgCheatNameReq) == 36);

// A named character and a value (35 minutes, 53 milliseconds).
struct MsgCheatNameValueReq
{
    MsgHead head;
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint32_t value;
};
static_assert(sizeof(MsgCheatNameValueReq) == 40);

// NM_CHEAT 28: a named character to a map point.
struct MsgCheatPlaceReq
{
    MsgHead head;
    char16_t name[CHARACTER_NAME_UNITS];
    std::uint16_t map;
    float x;
    float y;
};
static_assert(sizeof(MsgCheatPlaceReq) == 46);

// The answer about a named character: a code and the name as it was asked (with its NUL).
struct MsgCheatNameReply
{
    MsgHead head;
    std::uint32_t code;
    char16_t name[CHARACTER_NAME_UNITS];
};
static_assert(sizeof(MsgCheatNameReply) == 40);

// A one-byte value (5 and 7, and their answers: 6 the game master hidden (1) or shown (0), 8).
struct MsgCheatFlag
{
    MsgHead head;
    std::uint8_t value;
};
static_assert(sizeof(MsgCheatFlag) == 3);

// A four-byte value (71 to 74, 84, 99, 101; 56 and 60 the object id).
struct MsgCheatValue
{
    MsgHead head;
    std::uint32_t value;
};
static_assert(sizeof(MsgCheatValue) == 6);

// NM_CHEAT 10: where a character of this world stands.
struct MsgCheatFound
{
    MsgHead head;
    std::uint8_t unused2[34];
    std::uint16_t map;
    float x;
    float y;
    std::uint16_t job;
    std::uint8_t level;
    std::uint32_t money;
};
static_assert(sizeof(MsgCheatFound) == 53);

// NM_CHEAT 22: the game master to a point of his map.
struct MsgCheatMoveReq
{
    MsgHead head;
    std::uint8_t unused2[8];
    float x;
    float y;
};
static_assert(sizeof(MsgCheatMoveReq) == 18);

// NM_CHEAT 25 and 51: the game master to a map point.
struct MsgCheatTeleportReq
{
    MsgHead head;
    std::uint16_t map;
    float x;
    float y;
};
static_assert(sizeof(MsgCheatTeleportReq) == 12);

// NM_CHEAT 24: a character moved by a game master.
struct MsgCheatPosition
{
    MsgHead head;
    std::uint32_t characterIdx;
    float x;
    float y;
};
static_assert(sizeof(MsgCheatPosition) == 14);

// NM_CHEAT 33: the asked character is in this world.
struct MsgCheatWhereHere
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t map;
    float x;
    float y;
};
static_assert(sizeof(MsgCheatWhereHere) == 16);

// NM_CHEAT 45: a server move to a special channel.
struct MsgCheatChannelMoveReq
{
    MsgHead head;
    std::uint16_t channel;
};
static_assert(sizeof(MsgCheatChannelMoveReq) == 4);

// NM_CHEAT 49: the game master to a map's first start position.
struct MsgCheatMapReq
{
    MsgHead head;
    std::uint8_t unused2[4];
    std::uint16_t map;
};
static_assert(sizeof(MsgCheatMapReq) == 8);

// NM_CHEAT 92: a character's theme entries reset.
struct MsgCheatThemeResetReq
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint16_t themeHigh;
    std::uint8_t themeLow;
};
static_assert(sizeof(MsgCheatThemeResetReq) == 9);

// NM_CHEAT 72: monsters of a class at the game master's point.
struct MsgCheatMonsterAddReq
{
    MsgHead head;
    std::uint32_t monsterClass;
    std::uint8_t count;
};
static_assert(sizeof(MsgCheatMonsterAddReq) == 7);

// NM_CHEAT 89: a named character's state and its session's request and load words, each field named once here
// (the session keeps them in its own order).
struct MsgCheatInspect
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t state;
    std::uint8_t stopState;
    std::uint32_t rejection;       // the kind of request the character refuses, 0 none
    std::uint8_t influenceSaving;  // 1 while its influences are being stored
    std::uint32_t inventoryRequests;
    std::uint32_t commonDb;
    std::uint32_t gameInDb;
    std::uint8_t statusPending;
    std::uint32_t skillRequests;
    std::uint32_t questRequests;
    std::uint32_t guildRequests;
    std::uint32_t requestData;
    std::uint32_t completeData;
};
static_assert(sizeof(MsgCheatInspect) == 49);

// NM_CHEAT 97: a timed event of an influence between two local times.
struct MsgCheatEventAddReq
{
    MsgHead head;
    std::uint32_t influenceIdx;
    LogTimestamp start;
    LogTimestamp end;
};
static_assert(sizeof(MsgCheatEventAddReq) == 38);

// NM_CHEAT 96: the timed events, `count` entries follow.
struct MsgCheatEventListHead
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgCheatEventListHead) == 10);
struct MsgCheatEventEntry
{
    std::uint32_t eventIdx;
    std::uint32_t influenceIdx;
    std::uint64_t start; // calendar seconds
    std::uint64_t end;
};
static_assert(sizeof(MsgCheatEventEntry) == 24);

// NM_CHEAT 78: a game master gives a player an influence, cast by himself.
struct MsgCheatInfluenceReq
{
    MsgHead head;
    std::uint32_t characterIdx;
    std::uint32_t influenceIdx;
};
static_assert(sizeof(MsgCheatInfluenceReq) == 10);

// NM_CHEAT 80, to the player who received it.
struct MsgCheatInfluenceAdded
{
    MsgHead head;
    std::uint32_t influenceIdx;
};
static_assert(sizeof(MsgCheatInfluenceAdded) == 6);

// NM_CHEAT 81: the influence, cast by the game master, on every player near a point of his map.
struct MsgCheatAreaInfluenceReq
{
    MsgHead head;
    float x;
    float y;
    std::uint32_t influenceIdx;
};
static_assert(sizeof(MsgCheatAreaInfluenceReq) == 14);
static_assert(offsetof(MsgCheatAreaInfluenceReq, influenceIdx) == 10);

// NM_CHEAT 75: the game master grants himself a skill at a step (mode 0 stores a new skill, others a held one).
struct MsgCheatSkillReq
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t step;
    std::uint8_t mode;
};
static_assert(sizeof(MsgCheatSkillReq) == 8);

// NM_CHEAT 64 and 65: the game master's own level (or SXP level) raised by `levels`.
struct MsgCheatLevelUpReq
{
    MsgHead head;
    std::uint8_t levels;
};
static_assert(sizeof(MsgCheatLevelUpReq) == 3);

// NM_CHEAT 20: the game master revived in place, with his vitals.
struct MsgCheatRebirthDone
{
    MsgHead head;
    std::uint32_t hp;
    std::uint32_t mp;
};
static_assert(sizeof(MsgCheatRebirthDone) == 10);

// NM_CHEAT 21: the same, to the others in sight.
struct MsgCheatRebirthSeen
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t hp;
    std::uint32_t mp;
};
static_assert(sizeof(MsgCheatRebirthSeen) == 14);

// NM_CHEAT 68: `count` units of an item into the bag's first empty slots, with a level and six words (the spread
// and the five cards).
// NM_CHEAT 2: the game master's speed level.
struct MsgCheatSpeedReq
{
    MsgHead head;
    std::uint32_t level;
};
static_assert(sizeof(MsgCheatSpeedReq) == 6);

struct MsgCheatItemInsertReq
{
    MsgHead head;
    std::uint32_t itemId;
    std::uint16_t count;
    std::uint8_t enhanced;
    std::int32_t words[6];
};
static_assert(sizeof(MsgCheatItemInsertReq) == 33);

// NM_CHEAT 69: the new items as stored, `count` wire records follow.
struct MsgCheatItemInserted
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t count;
};
static_assert(sizeof(MsgCheatItemInserted) == 7);

// NM_CHEAT 104: the bag emptied, `count` u16 slots follow.
struct MsgCheatInventoryReset
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgCheatInventoryReset) == 10);

// NM_CHEAT 34: the channel a character plays on.
struct MsgCheatChannel
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t channel;
    std::uint8_t unused8[8];
};
static_assert(sizeof(MsgCheatChannel) == 16);

// NM_CHEAT 43: result, count, then count entries.
struct MsgBlockLogHead
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgBlockLogHead) == 10);
struct MsgBlockLogEntry
{
    char16_t name[CHARACTER_NAME_UNITS];
    char16_t gmName[CHARACTER_NAME_UNITS];
    std::uint64_t from; // calendar seconds
    std::uint64_t until;
};
static_assert(sizeof(MsgBlockLogEntry) == 84);

// NM_CHEAT 48: the rooms of this server, n x u32 room number after it.
struct MsgCheatRoomListHead
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t count;
};
static_assert(sizeof(MsgCheatRoomListHead) == 10);

// NM_CHEAT 91: a character's theme records, n rows after it.
struct MsgCheatThemeUsersHead
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t characterIdx;
    std::uint32_t count;
};
static_assert(sizeof(MsgCheatThemeUsersHead) == 14);
struct MsgCheatThemeUserRow
{
    std::uint16_t themeChannel;
    std::uint32_t roomKey; // channel << 16 | room
    std::uint8_t mode;
    std::uint64_t entered; // calendar seconds
    std::uint64_t validThru;
};
static_assert(sizeof(MsgCheatThemeUserRow) == 23);

// NM_CHEAT 94: the game master's theme reset done.
struct MsgGMThemeResetDone
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t themeHigh;
    std::uint8_t themeLow;
};
static_assert(sizeof(MsgGMThemeResetDone) == 9);
#pragma pack(pop)

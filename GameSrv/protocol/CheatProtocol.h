#pragma once
// NM_CHEAT (category 10): a game master's commands and their answers (rename, hiding, kick, block and release,
// the block log, the channel query, the theme reset, influences, skills, levels and the revival in place). Shared by the server, its tests and the test kit.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_CHEAT protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_CHEAT(X)                                                                                               \
    X(NM_CHEAT_RENAME, 1)                                                                                              \
    X(NM_CHEAT_SPEED, 2) /* u32 level; no answer */                                                                    \
    X(NM_CHEAT_GM_HIDE, 6)                                                                                             \
    X(NM_CHEAT_KICKED, 14)                                                                                             \
    X(NM_CHEAT_REBIRTH, 19) /* no body -> 20 to the game master, 21 to the others in sight */                          \
    X(NM_CHEAT_REBIRTH_DONE, 20) /* u32 HP, u32 MP */                                                                  \
    X(NM_CHEAT_REBIRTH_SEEN, 21) /* u32 object id, u32 HP, u32 MP */                                                   \
    X(NM_CHEAT_CHANNEL, 34)                                                                                            \
    X(NM_CHEAT_BLOCK, 36)                                                                                              \
    X(NM_CHEAT_BLOCKED, 37)                                                                                            \
    X(NM_CHEAT_RELEASE, 40)                                                                                            \
    X(NM_CHEAT_UNBLOCKED, 41)                                                                                          \
    X(NM_CHEAT_BLOCK_LOG, 43)                                                                                          \
    X(NM_CHEAT_BLOCK_LOG_FAIL, 44)                                                                                     \
    X(NM_CHEAT_LEVEL_UP, 64) /* u8 levels; no answer */                                                                \
    X(NM_CHEAT_SXP_LEVEL_UP, 65) /* u8 levels; NM_PLAYER 45 and 46 when raised */                                      \
    X(NM_CHEAT_ITEM_INSERT, 68) /* u32 item, u16 count, u8 level, 6 x u32 words -> 69 */                               \
    X(NM_CHEAT_ITEM_INSERTED, 69) /* u32 0, u8 n, n records once stored */                                             \
    X(NM_CHEAT_ENHANCED_ITEM_INSERT, 70) /* u8 n, n x (u32 item, u16 count, u8 level, 5 x u32 cards) -> 69 */          \
    X(NM_CHEAT_SKILL, 75) /* MsgCheatSkillReq -> 76 once stored, or 77 u32 code */                                     \
    X(NM_CHEAT_SKILL_DONE, 76) /* MsgSkillAdded: the skill and its step */                                             \
    X(NM_CHEAT_SKILL_FAIL, 77)                                                                                         \
    X(NM_CHEAT_INFLUENCE, 78) /* u32 character, u32 influence -> 80 to that player, or 79 u32 1 */                     \
    X(NM_CHEAT_INFLUENCE_FAIL, 79)                                                                                     \
    X(NM_CHEAT_INFLUENCE_ADDED, 80) /* u32 influence */                                                                \
    X(NM_CHEAT_AREA_INFLUENCE, 81) /* f32 x, f32 y, u32 influence -> 80 to each player, or 82 u32 1 */                 \
    X(NM_CHEAT_AREA_INFLUENCE_NONE, 82)                                                                                \
    X(NM_CHEAT_THEME_RESET, 93)                                                                                        \
    X(NM_CHEAT_THEME_RESET_DONE, 94)                                                                                   \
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
    NoTarget = 2,        // no such character
    ThemeNoTarget = 5,   // the theme reset's character is not here
};

#pragma pack(push, 1)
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

// NM_CHEAT 6: the game master hidden (1) or shown (0).
struct MsgGMHide
{
    MsgHead head;
    std::uint8_t hidden;
};
static_assert(sizeof(MsgGMHide) == 3);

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

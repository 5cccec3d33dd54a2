#pragma once
// NM_MAKESKILL (category 19): make skills learned from books, recipes learned from recipe items, and crafting (the
// timed mixing steps). Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_MAKESKILL protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_MAKESKILL(X)                                                                                           \
    X(NM_MAKESKILL_RECIPES1, 0) /* MsgRecipeList: slot 1's recipes and their cool times */                             \
    X(NM_MAKESKILL_RECIPES2, 1) /* MsgRecipeList: slot 2's */                                                          \
    X(NM_MAKESKILL_INSERT_REQ, 2) /* MsgMakeSkillBagSlot: the book -> 3 */                                             \
    X(NM_MAKESKILL_INSERT_RESULT, 3) /* MsgMakeSkillLearned; a refusal: u32 code */                                    \
    X(NM_MAKESKILL_RECIPE_REQ, 4) /* MsgMakeSkillBagSlot: the recipe item -> 5 */                                      \
    X(NM_MAKESKILL_RECIPE_RESULT, 5) /* MsgRecipesLearned and its entries; a refusal: u32 code */                      \
    X(NM_MAKESKILL_DELETE_REQ, 6) /* MsgMakeSkillType -> 7 */                                                          \
    X(NM_MAKESKILL_DELETE_RESULT, 7) /* MsgMakeSkillForgotten; a refusal: u32 code */                                  \
    X(NM_MAKESKILL_MIX_REQ, 8) /* MsgItemMixReq -> 9 */                                                                \
    X(NM_MAKESKILL_MIX_RESULT, 9) /* MsgResult with eItemMixStart */                                                   \
    X(NM_MAKESKILL_MIX_STARTED, 10) /* MsgMakeSkillObject, to those around the crafter, himself left out */           \
    X(NM_MAKESKILL_MIX_STEP, 11) /* MsgMakeSkillObject: a step done and more follow, around him */                    \
    X(NM_MAKESKILL_EXP, 12) /* MsgMakeSkillExp, to the crafter after each step */                                     \
    X(NM_MAKESKILL_MIX_END, 13) /* MsgItemMixEnd, around him */                                                        \
    X(NM_MAKESKILL_MIX_CANCEL_REQ, 14) /* MsgHead -> 15 */                                                             \
    X(NM_MAKESKILL_MIX_CANCELLED, 15) /* MsgResult: 1 while a step still waits for the database, else 0 */            \
    X(NM_MAKESKILL_MIX_BROKEN, 16) /* MsgMakeSkillObject, around him, himself left out */                             \
    X(NM_MAKESKILL_MIX_STOPPED, 17) /* MsgHead: stopped by another event, around him */
NYRA_PROTOCOL_ENUM(eMakeSkillProtocol, NYRA_NM_MAKESKILL);

// The highest make-skill level and the experience each level holds at most.
inline constexpr std::uint8_t MAKE_SKILL_TOP_LEVEL = 3;
inline constexpr std::uint32_t MAKE_SKILL_EXP_CAP[MAKE_SKILL_TOP_LEVEL + 1] = {70, 200, 320, 450};

// The answer to learning a make skill (NM_MAKESKILL 3).
enum class eMakeSkillLearn : std::uint32_t
{
    Done = 0,
    Busy = 1,       // another make-skill request waits for the database
    Failed = 2,     // the request did not go, or the database refused it
    Dead = 3,
    NotBook = 4,    // no book in the slot, or one the character may not use
    SlotTaken = 5,  // one slot open and it holds another make skill
    Known = 6,      // the make skill is already at the book's level or above
    LevelGap = 7,   // the book's level is not the next one
    Sealed = 8,
};

// The answer to learning recipes (NM_MAKESKILL 5).
enum class eRecipeLearn : std::uint32_t
{
    Done = 0,
    Busy = 1,
    Failed = 2,
    Dead = 3,
    NotRecipe = 4,   // no recipe item in the slot, or one the character may not use
    NoRecipe = 5,    // the recipe or group is not in the table
    Known = 6,
    NoMakeSkill = 7, // the recipe's make skill is not held
    Level = 8,
    Exp = 9,
    Sealed = 10,
};

// The answer to forgetting (NM_MAKESKILL 7): Busy 0, Done 1 (with the type), Failed 2, NotHeld 3.
enum class eMakeSkillForget : std::uint32_t
{
    Busy = 0,
    Done = 1,
    Failed = 2,
    NotHeld = 3,
};

// The answer to a crafting start (NM_MAKESKILL 9).
enum class eItemMixStart : std::uint32_t
{
    Done = 0,
    NoRecipe = 1,
    NotLearned = 2,   // or its cool time runs
    NoMakeSkill = 3,
    Busy = 4,         // a duel, a condition, overweight, or a state that cannot stop
    ItemPending = 5,  // an item request waits for the database
    NoRuns = 6,
    Level = 7,
    Exp = 8,
};

// How crafting ended (NM_MAKESKILL 13).
enum class eItemMixEnd : std::uint32_t
{
    Done = 0,
    Failed = 1,   // materials, room or the product's define missing, or the step's request did not go
    NotMixing = 2,
    Early = 3,
    Limit = 4,    // the possession limit leaves nothing of the product
};

// The answer to a game master's make-skill experience (NM_CHEAT 108).
enum class eCheatMakeSkill : std::uint32_t
{
    Done = 0,
    Refused = 1,   // no type, no or too much experience, a lower level, or no recipe to add
    Failed = 2,    // the request did not go, or the database refused it
    Lower = 3,     // below the slot's experience
    NotHeld = 4,
};

#pragma pack(push, 1)
// NM_CHEAT 107: the slot of `type` takes `exp` experience, its level and every recipe of the type up to it.
struct MsgCheatMakeSkillReq
{
    MsgHead head;
    std::uint32_t unused2;
    std::uint8_t type;
    std::uint16_t exp;
};
static_assert(sizeof(MsgCheatMakeSkillReq) == 9);

// NM_CHEAT 108: then n u32 recipes.
struct MsgCheatMakeSkillDone
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t type;
    std::uint32_t exp;
    std::uint8_t level;
    std::uint16_t count;
};
static_assert(sizeof(MsgCheatMakeSkillDone) == 14);

struct MsgMakeSkillBagSlot
{
    MsgHead head;
    std::uint16_t slot;
};
static_assert(sizeof(MsgMakeSkillBagSlot) == 4);

struct MsgMakeSkillType
{
    MsgHead head;
    std::uint8_t type;
};
static_assert(sizeof(MsgMakeSkillType) == 3);

struct MsgItemMixReq
{
    MsgHead head;
    std::uint8_t type;
    std::uint32_t recipe;
    std::uint16_t runs;
};
static_assert(sizeof(MsgItemMixReq) == 9);

// NM_MAKESKILL 0 and 1: u16 n, then n entries.
struct MsgRecipeList
{
    MsgHead head;
    std::uint16_t count;
};
struct RecipeListEntry
{
    std::uint32_t recipe;
    std::uint32_t coolTimeMs; // what is left, 0 none
};
static_assert(sizeof(MsgRecipeList) == 4 && sizeof(RecipeListEntry) == 8);

struct MsgMakeSkillLearned
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t type;
    std::uint8_t level;
};
static_assert(sizeof(MsgMakeSkillLearned) == 8);

// NM_MAKESKILL 5: then n entries.
struct MsgRecipesLearned
{
    MsgHead head;
    std::uint32_t result;
    std::uint16_t count;
};
struct RecipeLearnedEntry
{
    std::uint32_t recipe;
    std::uint8_t type;
};
static_assert(sizeof(MsgRecipesLearned) == 8 && sizeof(RecipeLearnedEntry) == 5);

struct MsgMakeSkillForgotten
{
    MsgHead head;
    std::uint32_t result;
    std::uint8_t type;
};
static_assert(sizeof(MsgMakeSkillForgotten) == 7);

struct MsgMakeSkillObject
{
    MsgHead head;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgMakeSkillObject) == 6);

struct MsgMakeSkillExp
{
    MsgHead head;
    std::uint8_t type;
    std::uint32_t exp;
};
static_assert(sizeof(MsgMakeSkillExp) == 7);

struct MsgItemMixEnd
{
    MsgHead head;
    std::uint32_t code;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgItemMixEnd) == 10);

// NM_ITEM 92: u8 n, then n item wire records.
struct MsgItemMixed
{
    MsgHead head;
    std::uint8_t count;
};
static_assert(sizeof(MsgItemMixed) == 3);
#pragma pack(pop)

#pragma once
// Crafting in the game database: a make skill learned from a book (0x20D3), the learned recipes' load (0x20D4), a
// make skill forgotten (0x20D5), recipes learned from an item (0x20D6 one, 0x20D7 a group), the recipes' cool times
// saved at logout (0x20D8), a game master's grant of make-skill experience and recipes (0x20D9) and a crafting
// step's stacks (0x2076). A request that teaches from an item takes the
// item's unit in the same transaction and answers its units left and its use mark. Shared by the catalogue, the
// crafting component, its answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLProcedure.h"

// The recipes a load reads at most, and those a group teaches at once.
inline constexpr std::uint32_t MAKESKILL_SELECT_MAX_ROWS = 1000;
inline constexpr std::uint32_t RECIPE_LIST_MAX_ENTRIES = 100;
// The stacks one crafting step changes at most: every slot of the bag.
inline constexpr std::uint32_t ITEM_MIX_MAX_RECORDS = 125;

#pragma pack(push, 1)

// What a teaching item's unit taken left: its units and its use mark (1: the row went).
struct TaughtItem
{
    std::int16_t count;
    std::int8_t useMark;
};

// 0x20D3: slot 1 (slotOne 1) or 2 takes the type at the level; `book` is the book as it was posted.
struct sMakeSkillInsertRecord
{
    std::uint32_t characterIdx;
    std::uint8_t slotOne;
    std::uint8_t type;
    std::uint8_t level;
    std::uint8_t unused7;
    std::int32_t bookIdx;
    std::int32_t result; // preset -1; 0 learned
    TB_INVENTORY book;
    TaughtItem left;
};
static_assert(offsetof(sMakeSkillInsertRecord, book) == 16);

// 0x20D4: the learned recipes behind an sCharacterLoadRecord.
struct MakeSkillRecipeRow
{
    std::uint8_t type;
    std::uint8_t unused1[3];
    std::uint32_t recipe;
    std::uint32_t coolTimeMs; // left at the last logout
};
static_assert(sizeof(MakeSkillRecipeRow) == 12);

// 0x20D5.
struct sMakeSkillDeleteRecord
{
    std::uint32_t characterIdx;
    std::uint8_t type;
    std::uint8_t unused5[3];
    std::int32_t result; // preset -1; 0 forgotten, 1 not held
};
static_assert(sizeof(sMakeSkillDeleteRecord) == 12);

// 0x20D6: one recipe of the type, taught by the item `item` (as posted).
struct sRecipeInsertRecord
{
    std::uint32_t characterIdx;
    std::uint8_t type;
    std::uint8_t unused5[3];
    std::uint32_t recipe;
    std::int32_t itemIdx;
    std::int32_t result; // preset -1; 0 learned
    TB_INVENTORY item;
    TaughtItem left;
};
static_assert(offsetof(sRecipeInsertRecord, item) == 20);

// 0x20D7: a group's recipes, one call each; only the last entry names the item, which loses its unit once.
struct RecipeInsertEntry
{
    std::uint32_t recipe;
    std::uint8_t type;
    std::int32_t itemIdx;
    std::int32_t result;
    TaughtItem left;
};
struct sRecipeInsertListRecord
{
    std::uint32_t characterIdx;
    std::uint32_t count;
    TB_INVENTORY item; // as posted
    RecipeInsertEntry entries[RECIPE_LIST_MAX_ENTRIES];
};
static_assert(offsetof(sRecipeInsertListRecord, entries) == 56);

// 0x2076: per record the stack's idx (0 a new stack), item, slot and the units it gains (a material: loses); the
// answer writes each record's idx and its units as stored (0: gone).
struct sItemMixRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
    TB_INVENTORY items[ITEM_MIX_MAX_RECORDS];
};
static_assert(offsetof(sItemMixRecord, items) == 8);

// 0x20D9: a game master's grant: the slot of `type` takes the level and experience, and each recipe joins it.
struct sGMRecipeListRecord
{
    std::uint32_t characterIdx;
    std::uint8_t type;
    std::uint8_t level;
    std::uint32_t exp;
    std::uint8_t unused10[2];
    std::int32_t result;
    std::uint8_t unused16[2];
    std::uint16_t count;
    std::uint32_t recipes[RECIPE_LIST_MAX_ENTRIES];
};
static_assert(offsetof(sGMRecipeListRecord, recipes) == 20);

#pragma pack(pop)

SQL_PROCEDURE(SQL_GAME_PROCESS_MAKESKILL_INSERT, sMakeSkillInsertRecord, "GP_CHARACTER_MAKESKILL_INSERT",
              SQL_FIELDS(SQL_IN(sMakeSkillInsertRecord, characterIdx), SQL_IN(sMakeSkillInsertRecord, slotOne),
                         SQL_IN(sMakeSkillInsertRecord, type), SQL_IN(sMakeSkillInsertRecord, level),
                         SQL_IN(sMakeSkillInsertRecord, bookIdx), SQL_OUT(sMakeSkillInsertRecord, result),
                         SQL_OUT(sMakeSkillInsertRecord, left.count), SQL_OUT(sMakeSkillInsertRecord, left.useMark)),
              SQL_TRANSACTION);

inline const SQLDeclaration SQL_GAME_PROCESS_MAKESKILL_SELECT_DECLARATION{SQLRequest{
    SQL_GAME_PROCESS_MAKESKILL_SELECT, "GP_CHARACTER_MAKESKILL_SELECT",
    SQL_FIELDS(SQL_IN(sCharacterLoadRecord, characterIdx)), 0,
    SQL_ROWS(sCharacterLoadRecord, count, sizeof(sCharacterLoadRecord), MakeSkillRecipeRow,
             SQL_FIELDS(SQL_COL(MakeSkillRecipeRow, type), SQL_COL(MakeSkillRecipeRow, recipe),
                        SQL_COL(MakeSkillRecipeRow, coolTimeMs)),
             MAKESKILL_SELECT_MAX_ROWS)}};

SQL_PROCEDURE(SQL_GAME_PROCESS_MAKESKILL_DELETE, sMakeSkillDeleteRecord, "GP_CHARACTER_MAKESKILL_DELETE",
              SQL_FIELDS(SQL_IN(sMakeSkillDeleteRecord, characterIdx), SQL_IN(sMakeSkillDeleteRecord, type),
                         SQL_OUT(sMakeSkillDeleteRecord, result)),
              SQL_TRANSACTION);

SQL_PROCEDURE(SQL_GAME_PROCESS_RECIPE_INSERT, sRecipeInsertRecord, "GP_CHARACTER_RECIPE_INSERT",
              SQL_FIELDS(SQL_IN(sRecipeInsertRecord, characterIdx), SQL_IN(sRecipeInsertRecord, type),
                         SQL_IN(sRecipeInsertRecord, recipe), SQL_IN(sRecipeInsertRecord, itemIdx),
                         SQL_OUT(sRecipeInsertRecord, result), SQL_OUT(sRecipeInsertRecord, left.count),
                         SQL_OUT(sRecipeInsertRecord, left.useMark)),
              SQL_TRANSACTION);

SQL_PROCEDURE(SQL_GAME_PROCESS_RECIPE_INSERT_LIST, sRecipeInsertListRecord, "GP_CHARACTER_RECIPE_INSERT",
              SQL_FIELDS(SQL_IN(sRecipeInsertListRecord, characterIdx), SQL_IN(RecipeInsertEntry, type).FromEntry(),
                         SQL_IN(RecipeInsertEntry, recipe).FromEntry(), SQL_IN(RecipeInsertEntry, itemIdx).FromEntry(),
                         SQL_OUT(RecipeInsertEntry, result).FromEntry(),
                         SQL_OUT(RecipeInsertEntry, left.count).FromEntry(),
                         SQL_OUT(RecipeInsertEntry, left.useMark).FromEntry()),
              SQL_TRANSACTION, {}, {}, nullptr, {},
              SQLEntrySet{offsetof(sRecipeInsertListRecord, count), SQL_FIELD_U32,
                          offsetof(sRecipeInsertListRecord, entries), sizeof(RecipeInsertEntry)});

inline const SQLDeclaration SQL_GAME_PROCESS_RECIPE_COOLTIME_DECLARATION{SQLRequest{
    SQL_GAME_PROCESS_RECIPE_COOLTIME, "GP_CHARACTER_RECIPE_COOLTIME",
    SQL_FIELDS(SQL_IN(sRecipeCoolTimeRecord, characterIdx), SQL_IN(RecipeCoolTimeEntry, firstKey).FromEntry(),
               SQL_IN(RecipeCoolTimeEntry, secondKey).FromEntry(), SQL_IN(RecipeCoolTimeEntry, coolTime).FromEntry()),
    0, {}, {}, nullptr, {}, SQL_ENTRIES(sRecipeCoolTimeRecord, count, RecipeCoolTimeEntry)}};

SQL_PROCEDURE(SQL_GAME_PROCESS_GM_RECIPE_RECIPELIST_INSERT, sGMRecipeListRecord, "GP_CHARACTER_GM_RECIPE_INSERT",
              SQL_FIELDS(SQL_IN(sGMRecipeListRecord, characterIdx), SQL_IN(sGMRecipeListRecord, type),
                         SQL_IN(sGMRecipeListRecord, level), SQL_IN(sGMRecipeListRecord, exp),
                         ::sqlrec::In(0, ::sqlrec::u32).FromEntry(), SQL_OUT(sGMRecipeListRecord, result)),
              SQL_TRANSACTION, {}, {}, nullptr, {},
              SQLEntrySet{offsetof(sGMRecipeListRecord, count), SQL_FIELD_U16, offsetof(sGMRecipeListRecord, recipes),
                          sizeof(std::uint32_t)});

SQL_PROCEDURE(SQL_GAME_PROCESS_ITEM_MIX, sItemMixRecord, "GP_ITEM_MIX",
              SQL_FIELDS(SQL_IN(sItemMixRecord, characterIdx), SQL_INOUT(TB_INVENTORY, idx).FromEntry(),
                         SQL_IN(TB_INVENTORY, itemId).FromEntry(), SQL_INOUT(TB_INVENTORY, count).FromEntry(),
                         SQL_IN(TB_INVENTORY, slot).FromEntry()),
              SQL_TRANSACTION, {}, {}, nullptr, {},
              SQLEntrySet{offsetof(sItemMixRecord, count), SQL_FIELD_U32, offsetof(sItemMixRecord, items),
                          sizeof(TB_INVENTORY)});

#pragma once
// A character's crafting: his two make-skill slots (type, level and experience, kept in the progress block), the
// recipes each slot has learned with their cool times, make skills learned from books and recipes from recipe
// items, a make skill forgotten, and crafting itself: timed steps in stop sub-state 11, each taking the recipe's
// materials and making one product drawn by weight. Every item change goes through the item ledger with its
// request; the answer writes the stacks as stored, or a failed one puts them back.
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "GameSrv/protocol/MakeSkillProtocol.h"

class cPlayer;
struct ItemMixRecord;
struct MakeSkillRecipeRow;
struct MakeSkillSlot;
struct RecipeCoolTimeEntry;
struct sGMRecipeListRecord;
struct sItemMixRecord;
struct sMakeSkillInsertRecord;
struct sRecipeInsertListRecord;
struct sRecipeInsertRecord;
struct TB_INVENTORY;
struct TaughtItem;

// The bag's pending bit of a crafting step's request.
inline constexpr std::uint32_t INVENTORY_PENDING_ITEM_MIX = 1u << 17;
inline constexpr std::uint8_t MAKE_SKILL_SLOTS = 2;
// The item type of books and recipe items; sub-types 0 to 3 teach that make-skill level, 4 a recipe, 5 a group.
inline constexpr std::int8_t ITEM_MAKESKILL_BOOK = 11;
inline constexpr std::int8_t BOOK_RECIPE = 4;
inline constexpr std::int8_t BOOK_RECIPE_GROUP = 5;

// Which of the slots a book of `type` and `bookLevel` teaches (`slot`), with `openSlots` slots open: Done, or
// SlotTaken, Known or LevelGap.
eMakeSkillLearn ChooseBookSlot(const MakeSkillSlot (&slots)[MAKE_SKILL_SLOTS], std::uint16_t openSlots,
                               std::uint8_t type, std::uint8_t bookLevel, std::uint8_t& slot);
// The level `exp` experience makes: below 70 level 0, below 200 level 1, below 320 level 2, else 3.
std::uint8_t MakeSkillLevelOf(std::uint32_t exp);
// The experience after a step: +3, +2 or +1 in the recipe's three bands from its required experience on, held at
// the level's cap.
std::uint32_t MixStepExp(std::uint32_t exp, std::uint8_t level, const ItemMixRecord& recipe);

class cPlayerCrafting
{
public:
    explicit cPlayerCrafting(cPlayer& player) : mPlayer(player) {}

    // A held make skill of that type (not 0), and one at least at that level.
    bool IsHaveMakeSkill(std::uint8_t type) const;
    bool CheckMakeSkillLevel(std::uint8_t type, std::uint16_t level) const;

    // NM_MAKESKILL 2: a unit of the book in the bag slot taken and the request posted (Done), or the refusal.
    eMakeSkillLearn MakeSkillInsert(std::uint16_t slot);
    // Its answer: the make skill and the book as stored (NM_MAKESKILL 3, NM_ITEM 90); failed: the book back and
    // NM_MAKESKILL 3 with Failed.
    void MakeSkillInserted(const sMakeSkillInsertRecord& record, bool stored);
    // NM_MAKESKILL 4: a recipe (sub-type 4) or a group's recipes not yet learned (5), the same way.
    eRecipeLearn AddRecipe(std::uint16_t slot);
    void RecipeInserted(const sRecipeInsertRecord& record, bool stored);
    void RecipeListInserted(const sRecipeInsertListRecord& record, bool stored);
    // NM_MAKESKILL 6: Done once posted, or the refusal; the answer clears the slot and its recipes.
    eMakeSkillForget MakeSkillDelete(std::uint8_t type);
    void MakeSkillDeleted(std::uint8_t type, bool stored);

    // NM_CHEAT 107: a game master's make skill of `type` to `exp` experience, its level and every recipe of the
    // type up to it posted (Done), or the refusal; the answer sets them and replies NM_CHEAT 108.
    eCheatMakeSkill CheatMakeSkill(std::uint8_t type, std::uint16_t exp);
    void CheatMakeSkillStored(const sGMRecipeListRecord& record, bool stored);

    // The world entry's load: each recipe into its type's slot with the cool time it had left; then the lists.
    void Load(std::span<const MakeSkillRecipeRow> rows);
    // NM_MAKESKILL 0 and 1.
    void SendRecipeLists() const;
    // The recipes still cooling, with their milliseconds left, for the logout's save.
    std::vector<RecipeCoolTimeEntry> CoolTimesLeft() const;

    // NM_MAKESKILL 8 (runs at least 1): into stop sub-state 11 with the first step due after the step's duration.
    eItemMixStart Start(std::uint8_t type, std::uint32_t recipe, std::uint16_t runs);
    // The frame update in stop sub-state 11: the next step once it is due and no step waits for the database.
    void Step(std::uint32_t now);
    // A step's answer: the stacks as stored and NM_ITEM 92; failed: the stacks back and the crafting ended.
    void StepAnswered(const sItemMixRecord& record, bool stored);
    // NM_MAKESKILL 14: back to idle, 16 around and 15 to him.
    void Cancel();
    // Broken off by a condition: back to idle, 17 and 16 around.
    void Stop();
    // Broken off by a state change that leaves the stop (death, a push): 17 and 16 around.
    void Interrupted();
    bool IsMixing() const { return mMix.recipe != 0; }

private:
    struct Mixing
    {
        std::uint32_t nextStep = 0;
        std::uint8_t type = 0;
        std::uint32_t recipe = 0;
        std::uint16_t runsLeft = 0;
    };

    // The slot holding the type, or MAKE_SKILL_SLOTS.
    std::uint8_t SlotOf(std::uint8_t type) const;
    bool IsCooling(std::uint8_t slot, std::uint32_t recipe, std::uint32_t now) const;
    // The teaching item in the bag slot, with its define, when it may teach: the item refusal or 0.
    std::uint32_t TeachingItem(std::uint16_t slot, std::uint32_t& value, std::int8_t& subType) const;
    // A unit of the teaching item in the slot taken through the ledger with `post`.
    bool TakeTeachingItem(std::uint16_t slot, const std::function<bool()>& post);
    // The teaching item's answer: its stack as stored (sent as NM_ITEM `protocol`), or back as it was; only while
    // its slot is still this request's.
    bool IsOwnPending(const TB_INVENTORY& posted) const;
    void TaughtItemStored(const TB_INVENTORY& posted, const TaughtItem& left, std::uint8_t protocol,
                          const char* reason);
    void TaughtItemRestored(const TB_INVENTORY& posted);
    void LearnRecipe(std::uint8_t type, std::uint32_t recipe, const char* event);
    eItemMixEnd MixStep(const ItemMixRecord& recipe, std::uint32_t now);
    void EndMixing(eItemMixEnd code);
    void LogMakeSkill(std::uint8_t slot, std::uint32_t recipes, const char* event) const;

    cPlayer& mPlayer;
    // Recipe -> the end of its cool time (0: none), per slot.
    std::unordered_map<std::uint32_t, std::uint32_t> mRecipes[MAKE_SKILL_SLOTS];
    Mixing mMix;
};

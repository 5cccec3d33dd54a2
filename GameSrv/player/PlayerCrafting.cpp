/*
 * Keeps a character's make skills and the recipes learned under them, and runs the repeated mixing
 * of items. Books and recipe items follow one path: TeachingItem checks the bag slot,
 * TakeTeachingItem takes one unit while posting the request, and the database's answer either
 * teaches and settles the item or restores it. Mixing goes from Start through Step and MixStep,
 * once per run, with StepAnswered settling the bag afterwards. Skills lie in the character's
 * progress, mRecipes holds for each skill slot the recipes with the end of their cool time, and
 * mMix is the running mix. Progress has to be set before recipes are loaded, since SlotOf finds a
 * recipe's slot through it.
 */
#include "GameSrv/player/PlayerCrafting.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/data/ItemAbilityFields.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemMixScript.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/db/MakeSkillRecords.h"
#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/player/EquipPlacement.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/ItemConsumeProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/WorldSend.h"
#include "common/log/LogRecords.h"

namespace
{
// A step may run this early (the frame's granularity).
constexpr std::uint32_t MIX_STEP_EARLY_MS = 1000;

// The signed difference keeps the comparison right when the millisecond counter wraps: time
// 0xFFFFFFF0 and now 0x10 differ by 32, so it is due. The two must lie less than 2^31 ms apart.
bool MixDue(std::uint32_t now, std::uint32_t time)
{
    return static_cast<std::int32_t>(now - time) >= 0;
}

// The end of a cool time of `ms` from `now`; 0 stands for none, so an end that lands on 0 is moved on by one.
std::uint32_t RecipeCoolEnd(std::uint32_t now, std::uint32_t ms)
{
    if (ms == 0)
        return 0;
    // The sum may wrap to exactly 0: now 0xFFFFFC18 plus 1000 ms does, and is stored as 1 so that
    // it isn't read as no cool time.
    const std::uint32_t end = now + ms;
    return end != 0 ? end : 1;
}

// Milliseconds left, or 0 for no cool time and for one that has passed: end 5000 at now 3000
// leaves 2000.
std::uint32_t RecipeCoolLeft(std::uint32_t end, std::uint32_t now)
{
    return end != 0 && !MixDue(now, end) ? end - now : 0;
}

// The bytes go out as they lie in memory, so Message has to be a flat struct of fixed size; lists
// of varying length build their own buffer.
template <class Message>
void SendToCrafter(const cPlayer& player, const Message& message)
{
    SendToConnection(player.GetConnectionKey(), &message, sizeof(message));
}

void SendCraftRecord(const cPlayer& player, std::uint8_t protocol, const TB_INVENTORY& record)
{
    MsgItemUsed message{{NM_ITEM, protocol}, {}};
    CopyInventoryRecord(&message.item, &record);
    SendToCrafter(player, message);
}

// A stack that is gone is logged as deleted whatever sameStack says; otherwise sameStack separates
// a changed count from a new record.
void LogCraftItem(const cPlayer& player, const TB_INVENTORY& stored, bool gone, bool sameStack, const char* reason)
{
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogInventoryEvent(gone        ? INVENTORY_LOG_DELETE
                                            : sameStack ? INVENTORY_LOG_CHANGE
                                                        : INVENTORY_LOG_ADD,
                                            player.GetCharacterIdx(), stored, "%s", reason);
}

// False without world services or when the post is refused. Callers pass it on to the bag change,
// which must not stand without its request.
template <std::uint32_t Code>
bool PostCraft(const cPlayer& player, const SQLRecord<Code>& record)
{
    cWorldServices* game = WorldServices();
    return game != nullptr && game->Post<Code>(ForMember{player.GetConnectionKey()}, record);
}

// The units of the item that bag slots may give: held, not engaged, not changed by a request.
bool CraftGivesUnits(cPlayer& player, std::uint16_t slot, std::uint32_t itemId)
{
    const TB_INVENTORY* record = player.Inventory().Slot(slot);
    return IsInventorySlotUsed(record) && static_cast<std::uint32_t>(record->itemId) == itemId &&
           record->useMark == 0 && !player.Items().IsPending(slot);
}

// Whether the current mixing step already planned a new content for the slot. MixStep works on the
// unchanged bag, so without this a slot could be planned twice.
bool IsListed(const std::vector<cItemLedger::SlotContent>& after, std::uint16_t slot)
{
    return std::any_of(after.begin(), after.end(), [&](const cItemLedger::SlotContent& c) { return c.slot == slot; });
}
} // namespace

// Picks the skill slot a book goes to and says whether its level fits. A slot already holding the
// type wins, then an empty first slot, then the second if it is open. With type 3 at level 1 in
// the first slot and two open slots, a type 5 book of level 0 goes to the second, while a type 3
// book must be of level 2.
eMakeSkillLearn ChooseBookSlot(const MakeSkillSlot (&slots)[MAKE_SKILL_SLOTS], std::uint16_t openSlots,
                               std::uint8_t type, std::uint8_t bookLevel, std::uint8_t& slot)
{
    const bool anyHeld = slots[0].kind != 0 || slots[1].kind != 0;
    // With one open slot that neither holds the type nor is free, no other choice remains.
    if (anyHeld && openSlots <= 1 && slots[0].kind != type && slots[1].kind != type)
        return eMakeSkillLearn::SlotTaken;
    slot = slots[0].kind == type || (slots[0].kind == 0 && slots[1].kind != type) ? 0 : 1;
    if (slot == 1 && openSlots <= 1)
        return eMakeSkillLearn::SlotTaken;
    const MakeSkillSlot& taker = slots[slot];
    if (taker.kind == type)
    {
        if (taker.level >= bookLevel)
            return eMakeSkillLearn::Known;
        // Books are read one level at a time: level 1 takes a level 2 book, and a level 3 book is
        // a gap.
        return taker.level + 1 == bookLevel ? eMakeSkillLearn::Done : eMakeSkillLearn::LevelGap;
    }
    if (taker.kind != 0)
        return eMakeSkillLearn::SlotTaken;
    // An empty slot starts with the level 0 book.
    return bookLevel == 0 ? eMakeSkillLearn::Done : eMakeSkillLearn::LevelGap;
}

// The gain falls as the skill outgrows the recipe: 3 in the first band, then 2, then 1, and
// nothing below the required points or past the last threshold. With required points 10 and
// thresholds 20, 30 and 40, an exp of 25 gains 2 and becomes 27.
std::uint32_t MixStepExp(std::uint32_t exp, std::uint8_t level, const ItemMixRecord& recipe)
{
    const std::uint32_t bands[4] = {recipe.mRequiredPoints, recipe.mGainThresholds[0], recipe.mGainThresholds[1],
                                    recipe.mGainThresholds[2]};
    std::uint32_t gain = 0;
    for (std::uint32_t band = 0; band < 3; ++band)
        if (exp >= bands[band] && exp < bands[band + 1])
        {
            gain = 3 - band;
            break;
        }
    // The level is clamped to stay inside the table. Exp stops at the level's cap, while a value
    // already above the cap is kept rather than lowered.
    const std::uint32_t cap = MAKE_SKILL_EXP_CAP[std::min<std::uint8_t>(level, MAKE_SKILL_TOP_LEVEL)];
    return exp >= cap ? exp : std::min(exp + gain, cap);
}

// Counts the caps reached, up to the top level. With caps of 100 and 200, an exp of 99 is level 0
// and exactly 100 is level 1.
std::uint8_t MakeSkillLevelOf(std::uint32_t exp)
{
    std::uint8_t level = 0;
    while (level < MAKE_SKILL_TOP_LEVEL && exp >= MAKE_SKILL_EXP_CAP[level])
        ++level;
    return level;
}

// The skill slot holding the type, or MAKE_SKILL_SLOTS when there is none; callers must test for
// that before using it as an index. Type 0 marks an empty slot and so matches nothing.
std::uint8_t cPlayerCrafting::SlotOf(std::uint8_t type) const
{
    const PlayerProgress& progress = mPlayer.Character().GetProgress();
    for (std::uint8_t slot = 0; slot < MAKE_SKILL_SLOTS; ++slot)
        if (type != 0 && progress.makeSkill[slot].kind == type)
            return slot;
    return MAKE_SKILL_SLOTS;
}

bool cPlayerCrafting::IsHaveMakeSkill(std::uint8_t type) const
{
    return SlotOf(type) < MAKE_SKILL_SLOTS;
}

// A skill that isn't held fails even for level 0.
bool cPlayerCrafting::CheckMakeSkillLevel(std::uint8_t type, std::uint16_t level) const
{
    const std::uint8_t slot = SlotOf(type);
    return slot < MAKE_SKILL_SLOTS && mPlayer.Character().GetProgress().makeSkill[slot].level >= level;
}

// A recipe that isn't learned counts as not cooling, so Start tests for that separately. The slot
// must be a valid index.
bool cPlayerCrafting::IsCooling(std::uint8_t slot, std::uint32_t recipe, std::uint32_t now) const
{
    const auto found = mRecipes[slot].find(recipe);
    return found != mRecipes[slot].end() && RecipeCoolLeft(found->second, now) != 0;
}

// Checks that a bag slot holds a usable teaching item. It returns 0 and fills value and subType,
// or returns a refusal and leaves both alone. Callers turn 4 into their own "not such an item"
// code and the other refusal into Sealed.
std::uint32_t cPlayerCrafting::TeachingItem(std::uint16_t slot, std::uint32_t& value, std::int8_t& subType) const
{
    constexpr std::uint32_t NOT_ITEM = 4;
    constexpr std::uint32_t SEALED = 0xFFFFFFFF;
    const cPlayerInventory& inventory = mPlayer.Inventory();
    const TB_INVENTORY* record = inventory.Slot(slot);
    const cItemManager* items = ITEMMANAGER;
    if (!inventory.Caps().IsBagIndex(slot) || !IsInventorySlotUsed(record) || record->useMark != 0 ||
        mPlayer.Items().IsPending(slot) || items == nullptr)
        return NOT_ITEM;
    const ItemDefineRow* define = items->GetItemDefine(static_cast<std::uint32_t>(record->itemIdx));
    if (define == nullptr || define->mType != ITEM_MAKESKILL_BOOK)
        return NOT_ITEM;
    if (IsSealed(*record))
        return SEALED;
    const cWorldServices* game = WorldServices();
    const ItemRequester requester = mPlayer.GetItemRequester(game != nullptr ? game->GetServerType() : 0);
    const ItemAbilityRow* ability = items->GetItemAbility(define->mIdx);
    // The character must meet the item's limits, and the taught value must be at least 1, which
    // also keeps out type 0, the mark of an empty skill slot.
    if (!IsItemUsable(items->GetItemLimit(define->mIdx), requester.user) || ability == nullptr ||
        ItemMakeSkillValue(*ability) < 1)
        return NOT_ITEM;
    // The meaning of the pair is up to the caller: MakeSkillInsert reads it as skill type and book
    // level, AddRecipe as a recipe or group id and the kind of recipe item.
    value = static_cast<std::uint32_t>(ItemMakeSkillValue(*ability));
    subType = define->mSubType;
    return 0;
}

// Takes one unit from the stack together with the post, so that the unit isn't spent unless the
// request goes out. The slot must have passed TeachingItem, as its record is used unchecked. A
// stack of 1 becomes an empty slot, one of 5 becomes 4.
bool cPlayerCrafting::TakeTeachingItem(std::uint16_t slot, const std::function<bool()>& post)
{
    TB_INVENTORY left = *mPlayer.Inventory().Slot(slot);
    left.count = static_cast<std::int16_t>(left.count - 1);
    const cItemLedger::SlotContent after{slot, left.count > 0 ? left : TB_INVENTORY{}};
    return mPlayer.Inventory().Change(mPlayer.Items(), std::span(&after, 1), post);
}

// Compares the posted record with what the ledger holds as the slot's content before the change. A
// late answer therefore can't touch a slot that has since been settled or passed to another
// record.
bool cPlayerCrafting::IsOwnPending(const TB_INVENTORY& posted) const
{
    const TB_INVENTORY* before =
        posted.slot >= 0 ? mPlayer.Items().Before(static_cast<std::uint16_t>(posted.slot)) : nullptr;
    // Only a slot this request still holds pending is its own.
    return before != nullptr && before->idx == posted.idx;
}

// Undoes TakeTeachingItem after a failed request by putting back the ledger's earlier content.
void cPlayerCrafting::TaughtItemRestored(const TB_INVENTORY& posted)
{
    if (!IsOwnPending(posted))
        return;
    const auto slot = static_cast<std::uint16_t>(posted.slot);
    mPlayer.Inventory().Restore(mPlayer.Items(), std::span(&slot, 1));
}

// Settles the slot with the count the database reports, not with the one computed when posting,
// then logs it and shows it to the client.
void cPlayerCrafting::TaughtItemStored(const TB_INVENTORY& posted, const TaughtItem& left, std::uint8_t protocol,
                                       const char* reason)
{
    if (!IsOwnPending(posted))
        return;
    TB_INVENTORY now = posted;
    now.count = left.count;
    const bool gone = left.useMark == 1 || left.count <= 0;
    const cItemLedger::SlotContent content{static_cast<std::uint16_t>(posted.slot), gone ? TB_INVENTORY{} : now};
    mPlayer.Inventory().Apply(mPlayer.Items(), std::span(&content, 1));
    // A record marked as used up may still carry a count, for instance 1 with useMark 1; the log
    // and the client must see 0 for it.
    if (gone)
        now.count = 0;
    LogCraftItem(mPlayer, now, gone, true, reason);
    SendCraftRecord(mPlayer, protocol, now);
}

// Reads the skill as it stands at the call, so a new skill is logged after it is stored and a
// forgotten one before it is cleared. The last value comes from the caller: the number of recipes,
// or the recipe id from LearnRecipe.
void cPlayerCrafting::LogMakeSkill(std::uint8_t slot, std::uint32_t recipes, const char* event) const
{
    const MakeSkillSlot& held = mPlayer.Character().GetProgress().makeSkill[slot];
    const std::uint32_t values[4] = {held.kind, held.level, held.value, recipes};
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogMakeSkillEvent(mPlayer.GetCharacterIdx(), values, event);
}

// Checks the book and posts the request. Done means that the request is under way; the skill
// itself changes in MakeSkillInserted.
eMakeSkillLearn cPlayerCrafting::MakeSkillInsert(std::uint16_t slot)
{
    if (mPlayer.GetStateDie())
        return eMakeSkillLearn::Dead;
    std::uint32_t type = 0;
    std::int8_t bookLevel = 0;
    if (const std::uint32_t refusal = TeachingItem(slot, type, bookLevel); refusal != 0)
        return refusal == 4 ? eMakeSkillLearn::NotBook : eMakeSkillLearn::Sealed;
    // The type is kept in one byte, so a larger value would be cut to another type: 256 would
    // become 0. A level outside the table is refused before it is cast to unsigned.
    if (bookLevel < 0 || bookLevel > MAKE_SKILL_TOP_LEVEL || type > 0xFF)
        return eMakeSkillLearn::NotBook;
    const PlayerProgress& progress = mPlayer.Character().GetProgress();
    std::uint8_t taker = 0;
    const eMakeSkillLearn check = ChooseBookSlot(progress.makeSkill, progress.makeSkillEnd,
                                                 static_cast<std::uint8_t>(type),
                                                 static_cast<std::uint8_t>(bookLevel), taker);
    if (check != eMakeSkillLearn::Done)
        return check;
    sMakeSkillInsertRecord record{};
    record.characterIdx = mPlayer.GetCharacterIdx();
    record.slotOne = taker == 0 ? 1 : 0;
    record.type = static_cast<std::uint8_t>(type);
    record.level = static_cast<std::uint8_t>(bookLevel);
    // The record is copied before the unit is taken. Its idx and slot later let the answer
    // recognise the pending slot.
    record.book = *mPlayer.Inventory().Slot(slot);
    record.bookIdx = record.book.idx;
    record.result = -1;
    return TakeTeachingItem(slot, [&] { return PostCraft<SQL_GAME_PROCESS_MAKESKILL_INSERT>(mPlayer, record); })
               ? eMakeSkillLearn::Done
               : eMakeSkillLearn::Failed;
}

void cPlayerCrafting::MakeSkillInserted(const sMakeSkillInsertRecord& record, bool stored)
{
    if (!stored)
    {
        // The book goes back first; the client is then told that learning failed.
        TaughtItemRestored(record.book);
        cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_MAKESKILL_INSERT - CHARACTER_IDX(%u), ERRCODE(%d)",
                             mPlayer.GetCharacterIdx(), record.result);
        SendToCrafter(mPlayer, MsgResult{{NM_MAKESKILL, NM_MAKESKILL_INSERT_RESULT},
                                    static_cast<std::uint32_t>(eMakeSkillLearn::Failed)});
        return;
    }
    const std::uint8_t slot = record.slotOne == 1 ? 0 : 1;
    // Progress is changed through a copy and written back whole. The exp in value isn't touched,
    // so a book of the next level keeps what was gained so far.
    PlayerProgress progress = mPlayer.Character().GetProgress();
    progress.makeSkill[slot].kind = record.type;
    progress.makeSkill[slot].level = record.level;
    mPlayer.Character().SetProgress(progress);
    LogMakeSkill(slot, static_cast<std::uint32_t>(mRecipes[slot].size()),
                 slot == 0 ? "NEW_MAKE_SKILL1" : "NEW_MAKE_SKILL2");
    SendToCrafter(mPlayer, MsgMakeSkillLearned{{NM_MAKESKILL, NM_MAKESKILL_INSERT_RESULT}, 0, record.type, record.level});
    TaughtItemStored(record.book, record.left, NM_ITEM_MAKESKILL_BOOK, "MAKESKILL INSERT BY ITEM");
}

// Learns either one recipe or every new recipe of a group, depending on the item's subtype. As
// with books, Done means posted, and the answer handlers do the learning.
eRecipeLearn cPlayerCrafting::AddRecipe(std::uint16_t slot)
{
    if (mPlayer.GetStateDie())
        return eRecipeLearn::Dead;
    std::uint32_t value = 0;
    std::int8_t subType = 0;
    if (const std::uint32_t refusal = TeachingItem(slot, value, subType); refusal != 0)
        return refusal == 4 ? eRecipeLearn::NotRecipe : eRecipeLearn::Sealed;
    const cItemMixScript* table = ITEMMIXSCRIPT;
    if (table == nullptr || (subType != BOOK_RECIPE && subType != BOOK_RECIPE_GROUP))
        return eRecipeLearn::NotRecipe;
    const PlayerProgress& progress = mPlayer.Character().GetProgress();
    const TB_INVENTORY item = *mPlayer.Inventory().Slot(slot);
    if (subType == BOOK_RECIPE)
    {
        const ItemMixRecord* recipe = table->FindRecipe(value);
        if (recipe == nullptr)
            return eRecipeLearn::NoRecipe;
        const std::uint8_t taker = SlotOf(recipe->mMakeSkill);
        // The recipe must belong to a held skill; this also guards the index into mRecipes and the
        // progress below.
        if (taker == MAKE_SKILL_SLOTS)
            return eRecipeLearn::NoMakeSkill;
        if (mRecipes[taker].contains(value))
            return eRecipeLearn::Known;
        if (progress.makeSkill[taker].level < recipe->mRequiredLevel)
            return eRecipeLearn::Level;
        if (progress.makeSkill[taker].value < recipe->mRequiredPoints)
            return eRecipeLearn::Exp;
        sRecipeInsertRecord record{};
        record.characterIdx = mPlayer.GetCharacterIdx();
        record.type = recipe->mMakeSkill;
        record.recipe = value;
        record.item = item;
        record.itemIdx = item.idx;
        record.result = -1;
        return TakeTeachingItem(slot, [&] { return PostCraft<SQL_GAME_PROCESS_RECIPE_INSERT>(mPlayer, record); })
                   ? eRecipeLearn::Done
                   : eRecipeLearn::Failed;
    }
    // Group ids are one byte, so a larger value is treated as an unknown group instead of being
    // cut to some other id.
    const ItemMixGroupRecord* group = value <= 0xFF ? table->FindGroup(static_cast<std::uint8_t>(value)) : nullptr;
    if (group == nullptr)
        return eRecipeLearn::NoRecipe;
    sRecipeInsertListRecord record{};
    record.characterIdx = mPlayer.GetCharacterIdx();
    record.item = item;
    // Members of skills that aren't held are passed over. If none is left, the count stays 0 and
    // the answer is Known.
    for (const ItemMixMember& member : group->mMembers)
    {
        const std::uint8_t taker = SlotOf(member.mValue1);
        if (taker == MAKE_SKILL_SLOTS)
            continue;
        const MakeSkillSlot& held = progress.makeSkill[taker];
        // The group's maximum level and points are asked of each held skill it touches, and one
        // that falls short refuses the whole group, with the item kept.
        if (held.level < group->mMaxLevel || held.value < group->mMaxPoints)
        {
            cServerLog::WriteLog("WARNING - cPlayer::AddRecipe - %s - index(%c), step(%c), exp(%ld) / index(%c), "
                                 "step(%c), exp(%ld)",
                                 taker == 0 ? "RECIPEGROUP1" : "RECIPEGROUP2", held.kind, held.level,
                                 static_cast<long>(held.value), member.mValue1, group->mMaxLevel,
                                 static_cast<long>(group->mMaxPoints));
            return held.level < group->mMaxLevel ? eRecipeLearn::Level : eRecipeLearn::Exp;
        }
        // Known recipes are left out, and so are those that no longer fit in the request's fixed
        // list.
        if (mRecipes[taker].contains(member.mRecipeId) || record.count == RECIPE_LIST_MAX_ENTRIES)
            continue;
        record.entries[record.count++] = {member.mRecipeId, member.mValue1, 0, -1, {}};
    }
    // A group that teaches nothing new keeps its item.
    if (record.count == 0)
        return eRecipeLearn::Known;
    // The last entry alone carries the item's idx, so one unit is used for the whole group;
    // RecipeListInserted reads what is left of the item from the same entry.
    record.entries[record.count - 1].itemIdx = item.idx;
    return TakeTeachingItem(slot, [&] { return PostCraft<SQL_GAME_PROCESS_RECIPE_INSERT_LIST>(mPlayer, record); })
               ? eRecipeLearn::Done
               : eRecipeLearn::Failed;
}

// Adds a recipe without a cool time. One already known keeps its entry, cool time included, since
// emplace doesn't overwrite; that case is logged.
void cPlayerCrafting::LearnRecipe(std::uint8_t type, std::uint32_t recipe, const char* event)
{
    const std::uint8_t slot = SlotOf(type);
    if (slot == MAKE_SKILL_SLOTS)
    {
        cServerLog::WriteLog("cPlayer::SetRecipe else( %d,%d,%d ) == false", mPlayer.GetCharacterIdx(), type,
                             recipe);
        return;
    }
    if (!mRecipes[slot].emplace(recipe, 0).second)
        cServerLog::WriteLog("cPlayer::SetRecipe mRecipeGroup%d.Insert( %d,%d,%d ) == false", slot + 1,
                             mPlayer.GetCharacterIdx(), type, recipe);
    LogMakeSkill(slot, recipe, event);
}

void cPlayerCrafting::RecipeInserted(const sRecipeInsertRecord& record, bool stored)
{
    if (!stored)
    {
        TaughtItemRestored(record.item);
        cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_RECIPE_INSERT - CHARACTER_IDX(%u), ERRCODE(%d)",
                             mPlayer.GetCharacterIdx(), record.result);
        SendToCrafter(mPlayer, MsgResult{{NM_MAKESKILL, NM_MAKESKILL_RECIPE_RESULT},
                                    static_cast<std::uint32_t>(eRecipeLearn::Failed)});
        return;
    }
    LearnRecipe(record.type, record.recipe, SlotOf(record.type) == 1 ? "ADD_RECIPE2" : "ADD_RECIPE1");
    // Packed, so that the head and its single entry follow each other without padding, in the same
    // layout as the longer list RecipeListInserted builds.
    struct
    {
        MsgRecipesLearned head;
        RecipeLearnedEntry entry;
    } __attribute__((packed)) reply{{{NM_MAKESKILL, NM_MAKESKILL_RECIPE_RESULT}, 0, 1}, {record.recipe, record.type}};
    SendToCrafter(mPlayer, reply);
    TaughtItemStored(record.item, record.left, NM_ITEM_RECIPE_ITEM, "RECIPE INSERT BY ITEM");
}

void cPlayerCrafting::RecipeListInserted(const sRecipeInsertListRecord& record, bool stored)
{
    // The count is the record's own: never more entries than it holds.
    const std::uint32_t held = record.count;
    const std::uint32_t count = std::min(held, RECIPE_LIST_MAX_ENTRIES);
    // An answer without entries has no last one to tell what is left of the item, so it is handled
    // like a failed request.
    const RecipeInsertEntry* last = count > 0 ? &record.entries[count - 1] : nullptr;
    if (!stored || last == nullptr)
    {
        TaughtItemRestored(record.item);
        cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_RECIPE_INSERT - CHARACTER_IDX(%u)",
                             mPlayer.GetCharacterIdx());
        SendToCrafter(mPlayer, MsgResult{{NM_MAKESKILL, NM_MAKESKILL_RECIPE_RESULT},
                                    static_cast<std::uint32_t>(eRecipeLearn::Failed)});
        return;
    }
    // The reply is the head followed directly by count entries, each copied to its offset in the
    // loop below.
    std::vector<std::uint8_t> reply(sizeof(MsgRecipesLearned) + count * sizeof(RecipeLearnedEntry));
    const MsgRecipesLearned head{{NM_MAKESKILL, NM_MAKESKILL_RECIPE_RESULT}, 0, static_cast<std::uint16_t>(count)};
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const RecipeInsertEntry& entry = record.entries[i];
        LearnRecipe(entry.type, entry.recipe, SlotOf(entry.type) == 1 ? "ADD_RECIPE2-GROUP" : "ADD_RECIPE1-GROUP");
        const RecipeLearnedEntry learned{entry.recipe, entry.type};
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(learned), &learned, sizeof(learned));
    }
    SendToConnection(mPlayer.GetConnectionKey(), reply.data(), reply.size());
    TaughtItemStored(record.item, last->left, NM_ITEM_RECIPE_ITEM, "QUEST INSERT BY ITEM");
}

// Posts the request and leaves the skill in place until MakeSkillDeleted confirms it.
eMakeSkillForget cPlayerCrafting::MakeSkillDelete(std::uint8_t type)
{
    if (!IsHaveMakeSkill(type))
        return eMakeSkillForget::NotHeld;
    const sMakeSkillDeleteRecord record{mPlayer.GetCharacterIdx(), type, {}, -1};
    return PostCraft<SQL_GAME_PROCESS_MAKESKILL_DELETE>(mPlayer, record) ? eMakeSkillForget::Done
                                                                        : eMakeSkillForget::Failed;
}

// The skill is looked up again, as it may be gone by the time the answer comes; then the client is
// told of a failure.
void cPlayerCrafting::MakeSkillDeleted(std::uint8_t type, bool stored)
{
    const std::uint8_t slot = SlotOf(type);
    if (!stored || slot == MAKE_SKILL_SLOTS)
    {
        cServerLog::WriteLog("SQL_GAME_PROCESS_MAKESKILL_DELETE pMakeSkillDelete[%d,%d,%d]->mRetvalue != 0",
                             mPlayer.GetCharacterIdx(), type, stored ? 1 : -1);
        SendToCrafter(mPlayer, MsgResult{{NM_MAKESKILL, NM_MAKESKILL_DELETE_RESULT},
                                    static_cast<std::uint32_t>(eMakeSkillForget::Failed)});
        return;
    }
    // Logged before the clearing below, or the log would show an empty skill without recipes.
    LogMakeSkill(slot, static_cast<std::uint32_t>(mRecipes[slot].size()),
                 slot == 0 ? "DELETE_MAKE_SKILL1" : "DELETE_MAKE_SKILL2");
    // A mix of the forgotten type must not go on to another step.
    if (mMix.type == type)
        Stop();
    PlayerProgress progress = mPlayer.Character().GetProgress();
    progress.makeSkill[slot] = {};
    mPlayer.Character().SetProgress(progress);
    // The recipes belong to the slot, not to a type, so any left here would pass to the next skill
    // learned in it.
    mRecipes[slot].clear();
    SendToCrafter(mPlayer, MsgMakeSkillForgotten{{NM_MAKESKILL, NM_MAKESKILL_DELETE_RESULT},
                                            static_cast<std::uint32_t>(eMakeSkillForget::Done), type});
    if (mPlayer.States().GetState() == ePLAYER_STATE_GATHERING)
        mPlayer.Gathering().Cancel();
}

// Sets a held skill's exp and teaches the recipes that this exp opens. It works on the database
// first; CheatMakeSkillStored brings memory in line. Exp can't go down, and 0 or more than the top
// level's cap is refused.
eCheatMakeSkill cPlayerCrafting::CheatMakeSkill(std::uint8_t type, std::uint16_t exp)
{
    if (type == 0 || exp == 0 || exp > MAKE_SKILL_EXP_CAP[MAKE_SKILL_TOP_LEVEL])
        return eCheatMakeSkill::Refused;
    const std::uint8_t slot = SlotOf(type);
    if (slot == MAKE_SKILL_SLOTS)
        return eCheatMakeSkill::NotHeld;
    const MakeSkillSlot& held = mPlayer.Character().GetProgress().makeSkill[slot];
    if (exp < held.value)
        return eCheatMakeSkill::Lower;
    const std::uint8_t level = MakeSkillLevelOf(exp);
    const cItemMixScript* table = ITEMMIXSCRIPT;
    const cItemManager* items = ITEMMANAGER;
    // The level follows from the exp, so an exp whose level lies under the one already held is
    // refused too.
    if (level < held.level || table == nullptr || items == nullptr)
        return eCheatMakeSkill::Refused;
    sGMRecipeListRecord record{};
    record.characterIdx = mPlayer.GetCharacterIdx();
    record.type = type;
    record.level = level;
    record.exp = exp;
    record.result = -1;
    std::vector<std::uint32_t> recipes;
    // Collects the recipes of this type that aren't known yet, need no more than the new exp and
    // whose first product is an existing item. If there are none, the request is refused and the
    // exp stays as it was.
    for (const auto& [id, recipe] : table->GetRecipeMap())
        if (recipe->mMakeSkill == type && !mRecipes[slot].contains(id) && recipe->mRequiredPoints <= exp &&
            items->FindItemDefine(recipe->mProducts[0].mItemId) != nullptr)
            recipes.push_back(id);
    if (recipes.empty())
        return eCheatMakeSkill::Refused;
    // Sorted before the cut, so that a list longer than the request can hold keeps the lowest ids,
    // whatever order the map gives.
    std::sort(recipes.begin(), recipes.end());
    record.count = static_cast<std::uint16_t>(std::min<std::size_t>(recipes.size(), RECIPE_LIST_MAX_ENTRIES));
    std::copy_n(recipes.begin(), record.count, record.recipes);
    return PostCraft<SQL_GAME_PROCESS_GM_RECIPE_RECIPELIST_INSERT>(mPlayer, record) ? eCheatMakeSkill::Done
                                                                                     : eCheatMakeSkill::Failed;
}

// Takes recipes, exp and level from the answered record. A recipe learned in the meantime keeps
// its entry and is logged.
void cPlayerCrafting::CheatMakeSkillStored(const sGMRecipeListRecord& record, bool stored)
{
    const std::uint8_t slot = SlotOf(record.type);
    if (!stored || slot == MAKE_SKILL_SLOTS)
    {
        cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_GM_RECIPE_RECIPELIST_INSERT - CHARACTER_IDX(%u), ERRCODE(%d)",
                             mPlayer.GetCharacterIdx(), record.result);
        SendToCrafter(mPlayer, MsgResult{{NM_CHEAT, NM_CHEAT_MAKESKILL_DONE},
                                         static_cast<std::uint32_t>(eCheatMakeSkill::Refused)});
        return;
    }
    const std::uint16_t held = record.count;
    const std::uint32_t count = std::min<std::uint32_t>(held, RECIPE_LIST_MAX_ENTRIES);
    for (std::uint32_t i = 0; i < count; ++i)
        if (!mRecipes[slot].emplace(record.recipes[i], 0).second)
            cServerLog::WriteLog("GM_CHEAP Add Recipe cPlayer::CbAddRecipeList mRecipeGroup%d.Insert( %d,%d,%d ) == "
                                 "false",
                                 slot + 1, mPlayer.GetCharacterIdx(), record.type, record.recipes[i]);
    PlayerProgress progress = mPlayer.Character().GetProgress();
    progress.makeSkill[slot].value = record.exp;
    progress.makeSkill[slot].level = record.level;
    mPlayer.Character().SetProgress(progress);
    std::vector<std::uint8_t> reply(sizeof(MsgCheatMakeSkillDone) + count * sizeof(std::uint32_t));
    const MsgCheatMakeSkillDone head{{NM_CHEAT, NM_CHEAT_MAKESKILL_DONE}, 0, record.type, record.exp, record.level,
                                     static_cast<std::uint16_t>(count)};
    std::memcpy(reply.data(), &head, sizeof(head));
    std::memcpy(reply.data() + sizeof(head), record.recipes, count * sizeof(std::uint32_t));
    SendToConnection(mPlayer.GetConnectionKey(), reply.data(), reply.size());
}

// Replaces all recipes with the database's rows and sends the lists. A row is placed by its type
// through SlotOf, and one whose skill isn't held is logged and left out.
void cPlayerCrafting::Load(std::span<const MakeSkillRecipeRow> rows)
{
    const std::uint32_t now = PlayerNow();
    for (auto& recipes : mRecipes)
        recipes.clear();
    const PlayerProgress& progress = mPlayer.Character().GetProgress();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const MakeSkillRecipeRow& row = rows[i];
        const std::uint8_t slot = SlotOf(row.type);
        if (slot == MAKE_SKILL_SLOTS)
        {
            cServerLog::WriteLog("cPlayer::InitMakeSkill pTable->mMakeSkill[%d][i:%d][DB-MakeSkill:%d]"
                                 "[hero-MakeSkill1:%d][hero-MakeSkill2:%d][rowCount:%d] != ERROR",
                                 mPlayer.GetCharacterIdx(), static_cast<int>(i), row.type, progress.makeSkill[0].kind,
                                 progress.makeSkill[1].kind, static_cast<int>(rows.size()));
            continue;
        }
        // The database keeps the time remaining, not an end: 5000 ms loaded at now 20000 is over
        // at 25000.
        mRecipes[slot][row.recipe] = RecipeCoolEnd(now, row.coolTimeMs);
    }
    SendRecipeLists();
}

// Sends one message per skill slot, also for an empty one, so the client can clear that list.
void cPlayerCrafting::SendRecipeLists() const
{
    const std::uint32_t now = PlayerNow();
    for (std::uint8_t slot = 0; slot < MAKE_SKILL_SLOTS; ++slot)
    {
        std::vector<RecipeListEntry> entries;
        for (const auto& [recipe, end] : mRecipes[slot])
            entries.push_back({recipe, RecipeCoolLeft(end, now)});
        // Sorted by id, so the client's order doesn't depend on how the map is kept.
        std::sort(entries.begin(), entries.end(),
                  [](const RecipeListEntry& a, const RecipeListEntry& b) { return a.recipe < b.recipe; });
        std::vector<std::uint8_t> message(sizeof(MsgRecipeList) + entries.size() * sizeof(RecipeListEntry));
        const MsgRecipeList head{{NM_MAKESKILL, slot == 0 ? NM_MAKESKILL_RECIPES1 : NM_MAKESKILL_RECIPES2},
                                 static_cast<std::uint16_t>(entries.size())};
        std::memcpy(message.data(), &head, sizeof(head));
        // An empty vector may return a null pointer, which memcpy must not be given even for a
        // length of 0.
        if (!entries.empty())
            std::memcpy(message.data() + sizeof(head), entries.data(), entries.size() * sizeof(RecipeListEntry));
        SendToConnection(mPlayer.GetConnectionKey(), message.data(), message.size());
    }
}

// The recipes still cooling, with the time remaining rather than its end, the same form Load
// accepts. Finished ones are left out.
std::vector<RecipeCoolTimeEntry> cPlayerCrafting::CoolTimesLeft() const
{
    const std::uint32_t now = PlayerNow();
    const PlayerProgress& progress = mPlayer.Character().GetProgress();
    std::vector<RecipeCoolTimeEntry> entries;
    for (std::uint8_t slot = 0; slot < MAKE_SKILL_SLOTS; ++slot)
    {
        if (progress.makeSkill[slot].kind == 0)
            continue;
        for (const auto& [recipe, end] : mRecipes[slot])
            if (const std::uint32_t left = RecipeCoolLeft(end, now); left != 0)
                entries.push_back({progress.makeSkill[slot].kind, static_cast<std::int32_t>(recipe), left});
    }
    return entries;
}

// Begins mixing after checking the character, the recipe and the skill. Materials and bag space
// aren't looked at here; MixStep checks them at each run, since the bag can change in between.
eItemMixStart cPlayerCrafting::Start(std::uint8_t type, std::uint32_t recipe, std::uint16_t runs)
{
    // Any item request in flight blocks the start, as it may still change the stacks that the mix
    // would use.
    if (mPlayer.InventoryRequests() != 0)
        return eItemMixStart::ItemPending;
    if (mPlayer.Attack().GetDuelIdx() != 0 || mPlayer.GetConditionState(CONDITION_STUN) != 0 ||
        mPlayer.GetConditionState(CONDITION_SLEEP) != 0 || cCarryWeight(mPlayer).Overweight())
        return eItemMixStart::Busy;
    const cItemMixScript* table = ITEMMIXSCRIPT;
    const ItemMixRecord* row = table != nullptr ? table->FindRecipe(recipe) : nullptr;
    if (row == nullptr)
    {
        cServerLog::WriteLog("cPlayer::ItemMixStart pScript[%d][%d] == NULL", mPlayer.GetCharacterIdx(), recipe);
        return eItemMixStart::NoRecipe;
    }
    const std::uint8_t slot = SlotOf(type);
    if (slot == MAKE_SKILL_SLOTS)
        return eItemMixStart::NoMakeSkill;
    const MakeSkillSlot& held = mPlayer.Character().GetProgress().makeSkill[slot];
    if (held.level < row->mRequiredLevel)
        return eItemMixStart::Level;
    if (held.value < row->mRequiredPoints)
        return eItemMixStart::Exp;
    const std::uint32_t now = PlayerNow();
    // A recipe that is still cooling gets the same answer as one that isn't learned.
    if (!mRecipes[slot].contains(recipe) || IsCooling(slot, recipe, now))
        return eItemMixStart::NotLearned;
    // The state change can be refused, so it comes before anything is recorded. The stop state set
    // after it is what MixStep and Cancel look for to know that the character is mixing.
    if (!mPlayer.States().ChangeState(eOBJECT_STATE_STOP))
        return eItemMixStart::Busy;
    mPlayer.States().SetStopState(eSTOP_MIX);
    // The first run is due after a full craft time. With 3 runs the count goes 2, 1, 0 and the mix
    // ends at 0.
    mMix = {now + row->mCraftTime, type, recipe, runs};
    return eItemMixStart::Done;
}

// Performs the due run and decides whether another follows. While the answer to the last run is
// outstanding it waits, so two runs can't plan with the same stacks.
void cPlayerCrafting::Step(std::uint32_t now)
{
    if (!IsMixing() || (mPlayer.InventoryRequests() & INVENTORY_PENDING_ITEM_MIX) != 0 || !MixDue(now, mMix.nextStep))
        return;
    const cItemMixScript* table = ITEMMIXSCRIPT;
    const ItemMixRecord* recipe = table != nullptr ? table->FindRecipe(mMix.recipe) : nullptr;
    if (recipe == nullptr)
        return;
    const eItemMixEnd code = MixStep(*recipe, now);
    if (code == eItemMixEnd::Done)
    {
        // Counted from this run, not from the time it was due, so a late frame delays the
        // following runs instead of crowding them.
        mMix.nextStep = now + recipe->mCraftTime;
        // A recipe with a cool time ends after one run, however many were asked for, because it is
        // cooling from then on.
        mMix.runsLeft = recipe->mCoolTime != 0 || mMix.runsLeft == 0 ? 0 : mMix.runsLeft - 1;
        if (const std::uint8_t slot = SlotOf(mMix.type); slot < MAKE_SKILL_SLOTS)
        {
            PlayerProgress progress = mPlayer.Character().GetProgress();
            MakeSkillSlot& held = progress.makeSkill[slot];
            // Exp and cool time are set once the run is posted; StepAnswered deals with the bag.
            // The level isn't raised here, so exp stays at the level's cap until a higher book is
            // learned.
            held.value = MixStepExp(held.value, held.level, *recipe);
            mPlayer.Character().SetProgress(progress);
            mRecipes[slot][mMix.recipe] = RecipeCoolEnd(now, recipe->mCoolTime);
            SendToCrafter(mPlayer, MsgMakeSkillExp{{NM_MAKESKILL, NM_MAKESKILL_EXP}, mMix.type, held.value});
        }
    }
    else
        mMix.runsLeft = 0;
    if (mMix.runsLeft > 0)
    {
        const MsgMakeSkillObject more{{NM_MAKESKILL, NM_MAKESKILL_MIX_STEP}, mPlayer.GetObjectId()};
        SendToPlayersAround(mPlayer, false, &more, sizeof(more));
        return;
    }
    EndMixing(code);
}

// Clears the mix before the others are told. Step calls it with Done after the last run or with
// the reason a run failed.
void cPlayerCrafting::EndMixing(eItemMixEnd code)
{
    mMix = {};
    const MsgItemMixEnd ended{{NM_MAKESKILL, NM_MAKESKILL_MIX_END}, static_cast<std::uint32_t>(code),
                              mPlayer.GetObjectId()};
    SendToPlayersAround(mPlayer, false, &ended, sizeof(ended));
    // A character who has already left the mixing stop keeps the present state. If the change to
    // idle is refused, at least the stop state is cleared, so the character isn't left marked as
    // mixing.
    if (mPlayer.States().GetState() == eOBJECT_STATE_STOP && mPlayer.States().GetStopState() == eSTOP_MIX &&
        !mPlayer.States().ChangeState(eOBJECT_STATE_IDLE))
        mPlayer.States().SetStopState(eSTOP_NONE);
}

// Plans one run completely before changing anything: after holds the new content of each touched
// slot, record the units that leave or arrive there. Both go out through one Change, so each
// earlier return leaves the bag as it was.
eItemMixEnd cPlayerCrafting::MixStep(const ItemMixRecord& recipe, std::uint32_t now)
{
    // With nextStep 5000, a call at 3900 is 1100 ms ahead and too early, while one at 4000 is
    // accepted.
    if (static_cast<std::int32_t>(mMix.nextStep - now) > static_cast<std::int32_t>(MIX_STEP_EARLY_MS))
        return eItemMixEnd::Early;
    if (mPlayer.States().GetState() != eOBJECT_STATE_STOP || mPlayer.States().GetStopState() != eSTOP_MIX)
        return eItemMixEnd::NotMixing;
    const cItemManager* items = ITEMMANAGER;
    const std::size_t chosen = ChooseMixProduct(recipe, RANDOMTABLE != nullptr ? RANDOMTABLE->Next() : 0.0);
    // An index past the products means that none was drawn, which ends the mix as failed.
    const ItemMixProduct* product = chosen < MIX_PRODUCTS ? &recipe.mProducts[chosen] : nullptr;
    const ItemDefineRow* define = product != nullptr && items != nullptr ? items->FindItemDefine(product->mItemId)
                                                                          : nullptr;
    if (define == nullptr)
        return eItemMixEnd::Failed;
    // The possession limit cuts the product to what may still be held.
    const std::int32_t made = cPossessionLimits(mPlayer.Inventory()).Room(*define, product->mCount);
    // A product of 5 units with room for 3 makes 3, and the materials are still used in full. No
    // room at all stops the mix before any is taken.
    if (made < 1)
        return eItemMixEnd::Limit;
    const std::uint16_t last = mPlayer.Inventory().Caps().bagEnd;
    std::vector<cItemLedger::SlotContent> after;
    sItemMixRecord record{};
    record.characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    // Adds a line to the request, or returns false when its fixed list is full; the run then fails
    // rather than go out incomplete.
    const auto add = [&](const TB_INVENTORY& entry) {
        if (record.count == ITEM_MIX_MAX_RECORDS)
            return false;
        record.items[record.count++] = entry;
        return true;
    };
    // The materials, from the first bag slots on; an emptied stack goes.
    for (const ItemMixPair& material : recipe.mPairs)
    {
        std::int32_t left = material.mByte;
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= last && left > 0; ++slot)
        {
            // A stack that an earlier material already drew from is passed over, since its planned
            // content is fixed.
            if (!CraftGivesUnits(mPlayer, slot, material.mValue) || IsListed(after, slot))
                continue;
            const TB_INVENTORY& stack = *mPlayer.Inventory().Slot(slot);
            // A need of 5 with stacks of 3 and 4 empties the first and leaves 2 in the second,
            // which the request records as -3 and -2.
            const std::int32_t take = std::min<std::int32_t>(left, stack.count);
            TB_INVENTORY rest = stack;
            rest.count = static_cast<std::int16_t>(stack.count - take);
            after.push_back({slot, rest.count > 0 ? rest : TB_INVENTORY{}});
            TB_INVENTORY taken = stack;
            taken.count = static_cast<std::int16_t>(-take);
            if (!add(taken))
                return eItemMixEnd::Failed;
            left -= take;
        }
        if (left > 0)
            return eItemMixEnd::Failed;
    }
    // The product: on its partial stacks first, then into empty slots.
    std::int32_t left = made;
    // An item defined without a stack limit counts as 1 per slot; with 0 nothing could ever be
    // placed.
    const std::int32_t limit = std::max<std::int32_t>(define->mStackLimit, 1);
    // With a limit of 10 and 12 units made, a stack of 7 takes 3 in the first pass and an empty
    // slot takes the other 9 in the second.
    for (int pass = 0; pass < 2 && left > 0; ++pass)
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= last && left > 0; ++slot)
        {
            // Slots the materials came from are excluded, even those now planned as empty, and so
            // are slots waiting for another request.
            if (IsListed(after, slot) || mPlayer.Items().IsPending(slot))
                continue;
            const TB_INVENTORY& held = *mPlayer.Inventory().Slot(slot);
            // Engaged and sealed stacks aren't topped up; new units would take on their condition.
            const bool stack = pass == 0 && IsInventorySlotUsed(&held) &&
                               static_cast<std::uint32_t>(held.itemId) == product->mItemId && held.useMark == 0 &&
                               !IsSealed(held) && held.count < limit;
            const bool empty = pass == 1 && !IsInventorySlotUsed(&held);
            if (!stack && !empty)
                continue;
            const std::int32_t put = std::min(left, limit - (stack ? held.count : 0));
            TB_INVENTORY now = stack ? held : TB_INVENTORY{};
            if (empty)
            {
                // A new record starts without an idx, which StepAnswered takes from the database's
                // row.
                now.itemIdx = static_cast<std::int32_t>(define->mIdx);
                now.itemId = static_cast<std::int32_t>(product->mItemId);
                now.slot = static_cast<std::int16_t>(slot);
            }
            TB_INVENTORY entry = now;
            // The request gets the units added, the plan gets the slot's total: 3 onto a stack of
            // 7 is sent as 3 and planned as 10.
            entry.count = static_cast<std::int16_t>(put);
            now.count = static_cast<std::int16_t>(now.count + put);
            after.push_back({slot, now});
            if (!add(entry))
                return eItemMixEnd::Failed;
            left -= put;
        }
    if (left > 0)
        return eItemMixEnd::Failed;
    const bool posted = mPlayer.Inventory().Change(mPlayer.Items(), after, [&] {
        return PostCraft<SQL_GAME_PROCESS_ITEM_MIX>(mPlayer, record);
    });
    if (!posted)
        return eItemMixEnd::Failed;
    // Set after the post succeeded. It keeps Step and Start waiting until StepAnswered clears it.
    mPlayer.InventoryRequests() |= INVENTORY_PENDING_ITEM_MIX;
    return eItemMixEnd::Done;
}

// Brings the planned slots in line with the database's rows, or puts them all back. The pending
// bit is cleared first, on success and failure alike, or mixing would stay blocked.
void cPlayerCrafting::StepAnswered(const sItemMixRecord& record, bool stored)
{
    mPlayer.InventoryRequests() &= ~INVENTORY_PENDING_ITEM_MIX;
    const std::uint32_t held = record.count;
    const std::uint32_t count = std::min(held, ITEM_MIX_MAX_RECORDS);
    std::vector<std::uint16_t> slots;
    std::vector<cItemLedger::SlotContent> contents;
    std::vector<TB_INVENTORY> shown;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const TB_INVENTORY& row = record.items[i];
        // A slot no longer pending was settled elsewhere, and its content must not be overwritten.
        if (row.slot < 0 || !mPlayer.Items().IsPending(static_cast<std::uint16_t>(row.slot)))
            continue;
        const auto slot = static_cast<std::uint16_t>(row.slot);
        slots.push_back(slot);
        const TB_INVENTORY* before = mPlayer.Items().Before(slot);
        TB_INVENTORY now = *mPlayer.Inventory().Slot(slot);
        // A slot planned as empty, or a new product still without an idx, takes the database's row
        // whole. A known stack keeps its other fields and gets the idx and count below.
        if (!IsInventorySlotUsed(&now) || now.idx == 0)
            now = row;
        now.idx = row.idx;
        now.count = row.count;
        // The answer's count is the slot's total, unlike the changes that were sent, so 0 or less
        // empties it.
        contents.push_back({slot, row.count > 0 ? now : TB_INVENTORY{}});
        shown.push_back(now);
        LogCraftItem(mPlayer, now, row.count <= 0, before != nullptr && before->idx == row.idx, "ITEM_MIX");
    }
    if (!stored)
    {
        cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_ITEM_MIX - CHARACTER_IDX(%u)", mPlayer.GetCharacterIdx());
        mPlayer.Inventory().Restore(mPlayer.Items(), slots);
        // More runs may have been waiting, and they end here. After the last run Step has already
        // ended the mix, so it isn't announced twice.
        if (IsMixing())
            EndMixing(eItemMixEnd::Failed);
        return;
    }
    mPlayer.Inventory().Apply(mPlayer.Items(), contents);
    std::vector<std::uint8_t> message(sizeof(MsgItemMixed) + shown.size() * sizeof(ItemWireRecord));
    const MsgItemMixed head{{NM_ITEM, NM_ITEM_MIXED}, static_cast<std::uint8_t>(shown.size())};
    std::memcpy(message.data(), &head, sizeof(head));
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        ItemWireRecord wire{};
        // Each record is converted on its own, because the client's layout isn't that of the bag.
        CopyInventoryRecord(&wire, &shown[i]);
        std::memcpy(message.data() + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    SendToConnection(mPlayer.GetConnectionKey(), message.data(), message.size());
}

// Ends the mix at the player's request and answers even when nothing was running. The result is 1
// while a posted run still awaits the database; that run isn't recalled, and StepAnswered settles
// it as usual.
void cPlayerCrafting::Cancel()
{
    const bool waiting = (mPlayer.InventoryRequests() & INVENTORY_PENDING_ITEM_MIX) != 0;
    if (IsMixing() && mPlayer.States().GetStopState() == eSTOP_MIX)
    {
        mMix = {};
        if (mPlayer.States().GetState() == eOBJECT_STATE_STOP)
            mPlayer.States().ChangeState(eOBJECT_STATE_IDLE);
        // Set whether or not the change to idle was accepted, so the mixing stop doesn't outlast
        // the mix.
        mPlayer.States().SetStopState(eSTOP_NONE);
        const MsgMakeSkillObject broken{{NM_MAKESKILL, NM_MAKESKILL_MIX_BROKEN}, mPlayer.GetObjectId()};
        SendToPlayersAround(mPlayer, true, &broken, sizeof(broken));
    }
    SendToCrafter(mPlayer, MsgResult{{NM_MAKESKILL, NM_MAKESKILL_MIX_CANCELLED}, waiting ? 1u : 0u});
}

// Drops the mix and tells those around, but leaves the character's state alone, so it suits
// callers that set the state themselves, as Stop does.
void cPlayerCrafting::Interrupted()
{
    if (!IsMixing())
        return;
    mMix = {};
    const MsgHead stopped{NM_MAKESKILL, NM_MAKESKILL_MIX_STOPPED};
    SendToPlayersAround(mPlayer, false, &stopped, sizeof(stopped));
    const MsgMakeSkillObject broken{{NM_MAKESKILL, NM_MAKESKILL_MIX_BROKEN}, mPlayer.GetObjectId()};
    SendToPlayersAround(mPlayer, true, &broken, sizeof(broken));
}

// Interrupts the mix and also frees the character from the mixing stop. MakeSkillDeleted uses it
// when the skill in use is forgotten; without a running mix it does nothing.
void cPlayerCrafting::Stop()
{
    if (!IsMixing() || mPlayer.States().GetStopState() != eSTOP_MIX)
        return;
    Interrupted();
    if (mPlayer.States().GetState() == eOBJECT_STATE_STOP)
        mPlayer.States().ChangeState(eOBJECT_STATE_IDLE);
    mPlayer.States().SetStopState(eSTOP_NONE);
}

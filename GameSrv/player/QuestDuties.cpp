/*
 * Advances the character's quests from kills, skill uses, tutorial work, match results and held
 * items, and puts quest items in the bag. A quest's counters share one 64-bit progress number, one
 * byte per duty, compared with a goal packed the same way. Events go through CountByOne and held
 * items through UpdateDutyItem; both collect the changed slots and send them in one message. A
 * quest item is placed and posted to the database first, and its slots stay pending until
 * CbItemGetQuest confirms or restores them. Walks over the quest slots stop at the first empty
 * one, so quests must lie without gaps.
 */
#include "GameSrv/player/QuestDuties.h"

#include "GameSrv/player/PlayerQuestFlow.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/player/BagPlacement.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerQuestFlow.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

// Skill duties with this extra count hits on any target whose class index is below ANY_TARGET_BELOW.
constexpr std::uint32_t ANY_TARGET = 1;
// The bound itself is outside: class index 98 still counts, 99 does not.
constexpr std::uint32_t ANY_TARGET_BELOW = 99;
// A match duty of this kind counts every kind.
constexpr std::uint32_t ANY_MATCH = 0xFFFFFFFF;
// Only rows in this state gain progress from events or held items.
constexpr std::uint32_t QUEST_IN_PROGRESS = 0;
// The most one duty's byte can hold; a larger number would spill into the next duty.
constexpr std::uint32_t MAX_DUTY_COUNT = 0xFF;

// Equipment slots a start record's item must be worn in.
constexpr std::int8_t ITEM_WEAPON = 0;
constexpr std::int8_t ITEM_ARMOUR = 1;
constexpr std::int8_t ITEM_ACCESSORY = 2;
constexpr std::int8_t ITEM_EXTRA = 8;
// This weapon sub type sits in a slot of its own, 13 or 15; the sub types below it use 14 or 16.
constexpr std::int8_t WEAPON_SECOND = 6;
// The one sub type of the extra items that is tested; any of the slots 10, 11 and 12 will do.
constexpr std::int8_t EXTRA_WORN = 2;
// Indexed by the item's sub type. Some sub types share a slot: 1 and 5 both go to slot 1, 6 and 8
// both to slot 18.
constexpr std::uint16_t ARMOUR_SLOTS[] = {0, 1, 2, 3, 4, 1, 18, 17, 18, 19, 20, 21};
// Indexed by the sub type as well: 0 gives slot 5, 6 gives slot 23.
constexpr std::uint16_t ACCESSORY_SLOTS[] = {5, 6, 7, 8, 9, 22, 23};

// Null both for an unknown quest and when no quest manager is installed; callers treat the two
// alike.
const sQuestDefine* FindDefine(std::uint32_t questIdx)
{
    const cQuestManager* quests = QUESTMANAGER;
    return quests != nullptr ? quests->GetQuestDefine(questIdx) : nullptr;
}

// Reads the counter of duty k: for 0x0302, k 0 gives 2 and k 1 gives 3. k must stay below 8, since
// a shift by 64 bits is undefined.
std::uint32_t ByteOf(std::uint64_t value, std::uint32_t k)
{
    return static_cast<std::uint32_t>(value >> (8 * k)) & 0xFF;
}

// The progress goes out whole, with every duty's byte in it, so an entry replaces the old value
// and is not a difference.
QuestProgressEntry EntryOf(std::uint32_t slot, const QuestProgressRow& row)
{
    QuestProgressEntry entry{};
    entry.slot = slot;
    entry.questIdx = static_cast<std::uint32_t>(row.questIdx);
    entry.progress = static_cast<std::uint64_t>(row.progress);
    entry.state = static_cast<std::uint8_t>(row.state);
    return entry;
}

// What the shared quest conditions read of a character.
sQuestCandidate PartnerOf(cPlayer& player)
{
    sQuestCandidate who;
    who.connected = player.IsGameIn();
    who.transformId = player.Character().GetExrInfo().chgMonsterIdx;
    who.titleId = player.Character().GetExrInfo().title;
    return who;
}
} // namespace

// Runs on the quests of the member being credited, while `killer` may be another player whose
// conditions are compared with the member's. A quest without duties is logged only on this path.
void cQuestDuties::UpdateDuty(std::uint32_t monsterIdx, cPlayer& killer)
{
    CountByOne("Error(%d): QUEST UpdateDuty() - failed to search questIdx", true, killer,
               [&](const sQuestDutyEntry& duty) {
                   return duty.mKind == QUEST_DUTY_HUNT && duty.mValue1 == monsterIdx;
               });
}

// A duty names one target class or the any-target mark. With mValue3 at 1, a target of class 40
// counts; with mValue3 at 40, only class 40 does.
void cQuestDuties::UpdateDutyActiveSkill(std::uint32_t skillIdx, std::uint32_t targetClass)
{
    CountByOne("Error(%d): QUEST UpdateDutyActiveSkill() - failed to search questIdx", false, mPlayer,
               [&](const sQuestDutyEntry& duty) {
                   return duty.mKind == QUEST_DUTY_ACTIVESKILL && duty.mValue1 == skillIdx &&
                          (duty.mValue3 == targetClass ||
                           (duty.mValue3 == ANY_TARGET && targetClass < ANY_TARGET_BELOW));
               });
}

// Counts only on a tutorial map, and by the kind alone: the duty's values are not looked at.
void cQuestDuties::UpdateDutyTutorialWork(eQuestDutyKind kind)
{
    if (!mPlayer.MapChange().IsTutorialMap())
        return;
    CountByOne("Error(%d): QUEST UpdateDutyActiveSkill() - failed to search questIdx", false, mPlayer,
               [&](const sQuestDutyEntry& duty) { return duty.mKind == kind; });
}

// The kind after QUEST_DUTY_PVP asks for a win, the one after that for a loss, and QUEST_DUTY_PVP
// itself counts either result.
void cQuestDuties::UpdateDutyPVP(std::uint32_t matchKind, bool won)
{
    const std::uint32_t kind = won ? QUEST_DUTY_PVP + 1 : QUEST_DUTY_PVP + 2;
    CountByOne("Error(%d): QUEST UpdateDutyPVP() - failed to search questIdx", false, mPlayer,
               [&](const sQuestDutyEntry& duty) {
                   return (duty.mValue1 == matchKind || duty.mValue1 == ANY_MATCH) &&
                          (duty.mKind == QUEST_DUTY_PVP || duty.mKind == kind);
               });
}

// One event adds at most one to each quest, but may advance several quests. `partner` is the other
// side of the shared conditions and is the player himself when nobody else is involved. Rows
// change in memory first, and the client hears of all of them together at the end.
void cQuestDuties::CountByOne(const char* missingQuest, bool logNoDuty, cPlayer& partner,
                              const std::function<bool(const sQuestDutyEntry&)>& match)
{
    cPlayerQuests& quests = mPlayer.Quests();
    std::vector<QuestProgressEntry> entries;
    for (std::uint32_t slot = 0; slot < QUEST_SLOTS && quests.Slot(slot).questKey != 0; ++slot)
    {
        QuestProgressRow& row = quests.Slot(slot);
        const auto questIdx = static_cast<std::uint32_t>(row.questIdx);
        const sQuestDefine* define = FindDefine(questIdx);
        if (define == nullptr)
        {
            // An unknown quest ends the walk: later slots are not counted, but entries already
            // gathered are still sent below.
            cServerLog::WriteLog(missingQuest, mPlayer.GetCharacterIdx());
            break;
        }
        if (row.state != QUEST_IN_PROGRESS)
            continue;
        if (!define->mDuty)
        {
            if (logNoDuty)
                cServerLog::WriteLog("Error(%d): not exist quest duty", mPlayer.GetCharacterIdx());
            continue;
        }
        const auto progress = static_cast<std::uint64_t>(row.progress);
        // A finished quest takes no more counts.
        if (progress == define->mGoal)
            continue;
        // The first matching duty not yet full: a full one passes the count on (taking part in a match, then
        // winning one), and one more in a full byte would carry into the next duty's.
        const sQuestDuty& duties = *define->mDuty;
        const auto found = std::find_if(duties.mDuties, duties.mDuties + duties.mCount, [&](const sQuestDutyEntry& d) {
            // The predicate gets a reference into the array itself, so the pointer difference is
            // the duty's index and with it the byte to read.
            const auto k = static_cast<std::uint32_t>(&d - duties.mDuties);
            return match(d) && ByteOf(progress, k) < ByteOf(define->mGoal, k);
        });
        // The worn items and shared conditions are asked only once a duty would really advance.
        if (found == duties.mDuties + duties.mCount || !IsEquipQuestItem(questIdx) ||
            !SharesConditions(questIdx, partner))
            continue;
        const auto k = static_cast<std::uint32_t>(found - duties.mDuties);
        // Adds one in byte k: with k 1, progress 0x0002 becomes 0x0102. The search above made sure
        // that this byte is below its goal, so nothing carries over.
        row.progress = static_cast<std::int64_t>(progress + (std::uint64_t{1} << (8 * k)));
        entries.push_back(EntryOf(slot, row));
    }
    SendProgress(entries);
}

// Sets the collect bytes from what is held now instead of adding to them, so it can be called
// again without counting twice, and progress falls when items are gone. Finished quests are worked
// out anew too, and can become unfinished.
void cQuestDuties::UpdateDutyItem()
{
    cPlayerQuests& quests = mPlayer.Quests();
    const cItemCounts& counts = mPlayer.Inventory().Counts();
    std::vector<QuestProgressEntry> entries;
    for (std::uint32_t slot = 0; slot < QUEST_SLOTS && quests.Slot(slot).questKey != 0; ++slot)
    {
        QuestProgressRow& row = quests.Slot(slot);
        const sQuestDefine* define = FindDefine(static_cast<std::uint32_t>(row.questIdx));
        if (define == nullptr)
        {
            cServerLog::WriteLog("Error(%d): QUEST UpdateDutyItem() - failed to search questIdx",
                                 mPlayer.GetCharacterIdx());
            break;
        }
        if (row.state != QUEST_IN_PROGRESS || !define->mDuty)
            continue;
        auto progress = static_cast<std::uint64_t>(row.progress);
        for (std::uint32_t k = 0; k < define->mDuty->mCount; ++k)
        {
            const sQuestDutyEntry& duty = define->mDuty->mDuties[k];
            if (duty.mKind != QUEST_DUTY_COLLECT)
                continue;
            // Worn units count as well as those in the bag; an item without an entry counts as
            // none.
            const ItemCount* units = counts.Find(duty.mValue1);
            const std::int64_t worn = units != nullptr ? std::int64_t{units->equip} + units->bag : 0;
            // The byte holds 255 at most, whatever a duty asks.
            const auto held = static_cast<std::uint64_t>(
                std::clamp<std::int64_t>(worn, 0, std::min(duty.mValue2, MAX_DUTY_COUNT)));
            // Clears byte k, then writes the new count. With k 1, 10 units wanted and 12 held,
            // 0x0503 becomes 0x0A03; the other duties' bytes stay.
            progress = (progress & ~(std::uint64_t{0xFF} << (8 * k))) | held << (8 * k);
        }
        // Rows that come out the same are neither written nor sent.
        if (progress == static_cast<std::uint64_t>(row.progress))
            continue;
        row.progress = static_cast<std::int64_t>(progress);
        entries.push_back(EntryOf(slot, row));
    }
    SendProgress(entries);
}

// Without a quest script there is nothing to compare, and the condition holds.
bool cQuestDuties::SharesConditions(std::uint32_t questIdx, cPlayer& partner) const
{
    const cQuestScript* script = QUESTSCRIPT;
    return script == nullptr || script->IsSameQuestCondition(questIdx, PartnerOf(mPlayer), PartnerOf(partner));
}

void cQuestDuties::SendProgress(const std::vector<QuestProgressEntry>& entries) const
{
    if (entries.empty())
        return;
    // One head followed directly by the entries, sized exactly. The head carries the number of
    // entries in a single byte.
    std::vector<std::uint8_t> message(sizeof(MsgQuestProgress) + entries.size() * sizeof(QuestProgressEntry));
    const MsgQuestProgress head{{NM_QUEST, NM_QUEST_PROGRESS}, static_cast<std::uint8_t>(entries.size())};
    std::memcpy(message.data(), &head, sizeof(head));
    std::memcpy(message.data() + sizeof(head), entries.data(), entries.size() * sizeof(QuestProgressEntry));
    SendToPlayer(mPlayer, message.data(), message.size());
    // A quest that became complete changes what the NPCs of the map offer.
    const cQuestManager* quests = QUESTMANAGER;
    for (const QuestProgressEntry& entry : entries)
    {
        const sQuestDefine* define = quests != nullptr ? quests->GetQuestDefine(entry.questIdx) : nullptr;
        // The goal must not be zero: a quest with nothing to count would otherwise equal its goal
        // at progress 0 and pass for complete.
        if (define != nullptr && define->mGoal != 0 && entry.progress == define->mGoal)
        {
            // The list covers all quests, so one send is enough however many became complete.
            cQuestFlow(mPlayer).SendNewQuestList();
            break;
        }
    }
}

// False is returned only for an unknown item or a count of zero. A bag without room, or a failed
// change, still gives true and writes the shortfall to the log, so true does not promise that the
// units were placed.
bool cQuestDuties::ItemGetQuest(std::uint32_t itemIdx, std::uint16_t count, cSQLPort& posts)
{
    const cItemManager* items = ITEMMANAGER;
    const ItemDefineRow* define = items != nullptr ? items->FindItemDefine(itemIdx) : nullptr;
    if (define == nullptr || count == 0)
        return false;
    std::vector<SlotContent> changes;
    // `changes` receives each touched slot as it will look afterwards. The record limit passed in
    // also keeps the copy below inside request.items.
    std::int32_t placed = PlaceInBag(mPlayer.Inventory(), *define, count, changes, ITEM_GET_MAX_RECORDS,
                                     &mPlayer.Items());
    if (!changes.empty())
    {
        sItemGetRecord request{};
        request.characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
        request.count = static_cast<std::uint32_t>(changes.size());
        for (std::size_t i = 0; i < changes.size(); ++i)
        {
            const TB_INVENTORY& after = changes[i].item;
            TB_INVENTORY& sent = request.items[i];
            sent.itemIdx = after.itemIdx;
            sent.itemId = after.itemId;
            sent.slot = after.slot;
            sent.count = after.count;
            if (after.idx != inventory::NOT_STORED_YET)
            {
                // A stack topped up: its row and the units added only.
                sent.idx = after.idx;
                // The slot is read before Change runs, while it still holds the old count: a stack
                // going from 5 to 7 sends 2. A new stack sends its whole count.
                sent.count = static_cast<std::int16_t>(after.count - mPlayer.Inventory().Slot(changes[i].slot)->count);
            }
        }
        // The post runs as part of the change; when Change reports failure, nothing counts as
        // placed.
        if (!mPlayer.Inventory().Change(mPlayer.Items(), changes,
                                        [&] { return posts.Post<SQL_GAME_PROCESS_ITEM_GET_QUEST>(request); }))
            placed = 0;
    }
    if (placed < count)
        cServerLog::WriteLog("Error - cPlayer::ItemGetQuest(=%d, =%d, =%d )", itemIdx, count - placed, placed);
    return true;
}

// Three outcomes: an empty answer when no named slot is still pending, a fault after the slots
// were restored, or the stored rows with a flag for each that tells a new stack from a topped-up
// one.
ItemGetAnswer cQuestDuties::CbItemGetQuest(const sItemGetRecord& record, std::uint32_t requestResult)
{
    cPlayerInventory& inventory = mPlayer.Inventory();
    cItemLedger& ledger = mPlayer.Items();
    // The count comes with the answer, so it is capped before any loop reads the fixed array.
    const std::uint32_t rows = std::min(record.count, ITEM_GET_MAX_RECORDS);
    // Every slot the request named is pending until this answer: none of them can have changed since.
    const auto fail = [&](const ResultFault& fault) {
        std::vector<std::uint16_t> slots;
        for (std::uint32_t i = 0; i < rows; ++i)
            slots.push_back(static_cast<std::uint16_t>(record.items[i].slot));
        inventory.Restore(ledger, slots);
        ItemGetAnswer answer;
        answer.applied = true;
        answer.fault = fault;
        return answer;
    };
    // A character chosen anew on the connection waits for none of them: the answer is late.
    if (std::none_of(record.items, record.items + rows, [&](const TB_INVENTORY& row) {
            return row.slot >= 0 && ledger.IsPending(static_cast<std::uint16_t>(row.slot));
        }))
        return {};
    // Tested after the late case, so a late answer never restores slots that now belong to another
    // character.
    if (requestResult != 0)
        return fail(ResultFault::RequestError(requestResult));
    if (record.count != rows)
        return fail(ResultFault::RetValue(static_cast<std::int32_t>(rows)));
    ItemGetAnswer answer;
    answer.applied = true;
    std::vector<SlotContent> stored;
    for (std::uint32_t i = 0; i < rows; ++i)
    {
        const TB_INVENTORY& row = record.items[i];
        const TB_INVENTORY* held = row.slot >= 0 ? inventory.Slot(static_cast<std::uint32_t>(row.slot)) : nullptr;
        // Each row must name a pending slot and match memory. Its count is the whole stack, not
        // the units added: for 5 topped up by 2 it has to be 7. The row also needs a real index,
        // and the same one as before if the stack was already stored.
        if (held == nullptr || !ledger.IsPending(static_cast<std::uint16_t>(row.slot)) || row.count != held->count ||
            row.idx < 1 || row.idx == inventory::NOT_STORED_YET ||
            (held->idx != inventory::NOT_STORED_YET && held->idx != row.idx))
            return fail(ResultFault::Inventory(row));
        const bool added = held->idx == inventory::NOT_STORED_YET;
        // A new stack is the row as stored; a topped-up one keeps what memory holds but its count.
        TB_INVENTORY now = added ? row : *held;
        now.idx = row.idx;
        now.count = row.count;
        stored.push_back({static_cast<std::uint16_t>(row.slot), now});
        answer.records.push_back(now);
        answer.added.push_back(added);
    }
    // Reached only when every row has passed, so an answer is applied whole or not at all.
    inventory.Apply(ledger, stored);
    return answer;
}

// `source` supplies the drop list of a quest, the roll and the log texts, so different kinds of
// drop share this walk. An unknown quest ends it at once.
void cQuestDuties::TakeQuestDrops(const QuestDropSource& source, cSQLPort& posts)
{
    cPlayerQuests& quests = mPlayer.Quests();
    for (std::uint32_t slot = 0; slot < QUEST_SLOTS && quests.Slot(slot).questKey != 0; ++slot)
    {
        const auto questIdx = static_cast<std::uint32_t>(quests.Slot(slot).questIdx);
        const sQuestDefine* define = FindDefine(questIdx);
        if (define == nullptr)
        {
            cServerLog::WriteLog(source.missingQuest, questIdx);
            return;
        }
        const std::vector<DropQ>* drops = source.entries(questIdx);
        if (static_cast<std::uint64_t>(quests.Slot(slot).progress) == define->mGoal || drops == nullptr)
            continue;
        for (const DropQ& drop : *drops)
        {
            // The roll comes first, so it is made for each listed drop, even one no longer needed.
            // The player serves as his own partner in the conditions.
            if (!source.rolled(drop.mRate) || GetDropItemCount(slot, drop.mItemIdx) == 0 ||
                !IsEquipQuestItem(questIdx) || !SharesConditions(questIdx, mPlayer))
                continue;
            if (ItemGetQuest(drop.mItemIdx, 1, posts))
                UpdateDutyItem();
            else
                cServerLog::WriteLog(source.notHanded, drop.mItemIdx);
        }
    }
}

// How many units the quest in this slot still wants: with 10 in the goal byte and 4 held it gives
// 6. An empty slot, a finished quest or an item no collect duty names gives 0.
std::uint32_t cQuestDuties::GetDropItemCount(std::uint32_t slot, std::uint32_t itemIdx) const
{
    if (slot >= QUEST_SLOTS || mPlayer.Quests().Slot(slot).questKey == 0)
        return 0;
    const QuestProgressRow& row = mPlayer.Quests().Slot(slot);
    const sQuestDefine* define = FindDefine(static_cast<std::uint32_t>(row.questIdx));
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST GetDropItemCount() - failed to search questIdx",
                             mPlayer.GetCharacterIdx());
        return 0;
    }
    if (!define->mDuty)
        return 0;
    const sQuestDuty& duties = *define->mDuty;
    const auto found = std::find_if(duties.mDuties, duties.mDuties + duties.mCount, [&](const sQuestDutyEntry& d) {
        return d.mKind == QUEST_DUTY_COLLECT && d.mValue1 == itemIdx;
    });
    if (found == duties.mDuties + duties.mCount || found->mValue2 == 0)
        return 0;
    const auto k = static_cast<std::uint32_t>(found - duties.mDuties);
    const auto progress = static_cast<std::uint64_t>(row.progress);
    const std::uint32_t wanted = ByteOf(define->mGoal, k), held = ByteOf(progress, k);
    // The test for held >= wanted also keeps the unsigned subtraction from wrapping.
    return progress == define->mGoal || held >= wanted ? 0 : wanted - held;
}

// Every listed item has to be worn; a quest without limits passes. The list ends at its count or
// at the first zero, and items without a definition are passed over.
bool cQuestDuties::IsEquipQuestItem(std::uint32_t questIdx) const
{
    const sQuestDefine* define = FindDefine(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST IsEquipQuestItem() - failed to search questIdx",
                             mPlayer.GetCharacterIdx());
        return false;
    }
    if (!define->mLimit)
        return true;
    const cItemManager* items = ITEMMANAGER;
    const cPlayerInventory& inventory = mPlayer.Inventory();
    const auto wears = [&](std::uint16_t slot, std::uint32_t itemIdx) {
        const TB_INVENTORY* record = inventory.Slot(slot);
        // An emptied slot can still have a record, so the count must be above zero as well.
        return record != nullptr && record->count > 0 && static_cast<std::uint32_t>(record->itemId) == itemIdx;
    };
    const auto& equip = define->mLimit->mEquipItems;
    for (std::uint32_t i = 0; i < equip.mCount && equip.mValues[i] != 0; ++i)
    {
        const std::uint32_t itemIdx = equip.mValues[i];
        const ItemDefineRow* item = items != nullptr ? items->FindItemDefine(itemIdx) : nullptr;
        if (item == nullptr)
            continue;
        // Weapon set 1 uses slots 13 and 14, the other set 15 and 16; only the set now active
        // counts.
        const bool firstSet = inventory.ActiveWeapon() == 1;
        const std::int8_t sub = item->mSubType;
        // Starts as worn, so an item type without a rule below is logged but does not block the
        // quest.
        bool worn = true;
        if (item->mType == ITEM_WEAPON && sub >= 0 && sub <= WEAPON_SECOND)
            worn = wears(sub == WEAPON_SECOND ? (firstSet ? 13 : 15) : (firstSet ? 14 : 16), itemIdx);
        else if (item->mType == ITEM_ARMOUR && sub >= 0 && sub < static_cast<std::int8_t>(std::size(ARMOUR_SLOTS)))
            worn = wears(ARMOUR_SLOTS[sub], itemIdx);
        else if (item->mType == ITEM_ACCESSORY && sub >= 0 &&
                 sub < static_cast<std::int8_t>(std::size(ACCESSORY_SLOTS)))
            worn = wears(ACCESSORY_SLOTS[sub], itemIdx);
        else if (item->mType == ITEM_EXTRA)
            worn = sub != EXTRA_WORN || wears(10, itemIdx) || wears(11, itemIdx) || wears(12, itemIdx);
        else
            cServerLog::WriteLog("Error(%d): QUEST IsEquipQuestItem() - error equip type", mPlayer.GetCharacterIdx());
        if (!worn)
            return false;
    }
    return true;
}

// True means there is nothing left to gather for this quest, which includes a quest that is
// unknown, has no duties or is not held.
bool cQuestDuties::IsCompleteGathering(std::uint32_t questIdx) const
{
    const sQuestDefine* define = FindDefine(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST IsCompleteGathering() - failed to search questIndex",
                             mPlayer.GetCharacterIdx());
        return true;
    }
    if (!define->mDuty)
    {
        cServerLog::WriteLog("Error: QUEST IsCompleteGathering() - failed to search duty");
        return true;
    }
    const int slot = mPlayer.Quests().FindQuestSlot(questIdx);
    if (slot < 0)
        return true;
    const auto progress = static_cast<std::uint64_t>(mPlayer.Quests().Slot(static_cast<std::uint32_t>(slot)).progress);
    if (progress >= define->mGoal)
        return true;
    // Keeps only the bytes of collect duties: if duties 0 and 2 collect, the mask is 0xFF00FF and
    // a hunt count in byte 1 plays no part.
    std::uint64_t mask = 0;
    for (std::uint32_t k = 0; k < define->mDuty->mCount; ++k)
        if (define->mDuty->mDuties[k].mKind == QUEST_DUTY_COLLECT)
            mask |= std::uint64_t{0xFF} << (8 * k);
    return (progress & mask) >= (define->mGoal & mask);
}

// Counts satisfied pairs, not units: if 3 of one item and 1 of another are asked and the bag holds
// 3 and 0, the result is 1. Worn items are not included.
std::uint32_t cQuestDuties::CountItemsHave(std::span<const sQuestItem> pairs) const
{
    const cItemCounts& counts = mPlayer.Inventory().Counts();
    return static_cast<std::uint32_t>(std::count_if(pairs.begin(), pairs.end(), [&](const sQuestItem& pair) {
        return std::int64_t{counts.BagUnits(pair.mItemIdx)} >= std::int64_t{pair.mCount};
    }));
}

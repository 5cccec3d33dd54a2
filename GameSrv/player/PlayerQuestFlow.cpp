// A character's quests loaded, listed, taken, given up and saved.
#include "GameSrv/player/PlayerQuestFlow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "GameSrv/data/ItemAbilityFields.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemRows.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/BagPlacement.h"
#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/player/EquipPlacement.h"
#include "GameSrv/player/InventoryMoves.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

constexpr std::uint8_t QUEST_TUTORIAL = 1;
constexpr std::uint8_t ITEM_TYPE_CONSUMABLE = 3;
constexpr std::uint8_t ITEM_SUBTYPE_QUEST_START = 2;

// A quest without a limit block, or with time type 0, has no clock. Callers that find the quest
// timed may read mLimit without testing it again.
bool IsTimedQuest(const sQuestDefine& define)
{
    return define.mLimit && define.mLimit->mTimeType != 0;
}

// The time a timed slot has left at `now`, at least 0.
std::uint32_t QuestTimeLeft(const QuestProgressRow& slot, std::uint32_t now)
{
    // The unsigned subtraction stays right when the tick counter wraps: started at 4294967000 and
    // asked at 704, it gives 1000 elapsed. The 64-bit signed result lets an overrun show as
    // negative and be cut to 0: a value of 60000 started at 1000 has 30000 left at 31000 and 0 at
    // 70000.
    const std::int64_t left = std::int64_t{slot.timeValue} - static_cast<std::int64_t>(now - slot.startTick);
    return left > 0 ? static_cast<std::uint32_t>(left) : 0u;
}
} // namespace

// Clears all slots and refills them from the front in row order. The answer lists the keys of rows
// that got no slot because their quest is unknown, not valid, or a tutorial quest off the tutorial
// server; what becomes of those rows is up to the caller.
std::vector<std::int32_t> cQuestFlow::LoadSlots(std::span<const QuestProgressRow> rows, bool tutorialServer,
                                                std::uint32_t now)
{
    cPlayerQuests& quests = mPlayer.Quests();
    for (std::uint32_t i = 0; i < QUEST_SLOTS; ++i)
        quests.Slot(i) = {};
    std::vector<std::int32_t> stale;
    std::uint32_t used = 0;
    for (const QuestProgressRow& row : rows)
    {
        const sQuestDefine* define = QuestDefineOf(static_cast<std::uint32_t>(row.questIdx));
        if (define == nullptr || (define->mType == QUEST_TUTORIAL && !tutorialServer) ||
            !cQuestManager::IsValidQuest(*define))
        {
            stale.push_back(std::int32_t{row.questKey});
            continue;
        }
        // Tested after the stale checks, so stale rows use up no slot. A row that finds the list
        // full is logged and skipped, but its key is not added to the stale ones: the quest itself
        // is sound.
        if (used == QUEST_SLOTS)
        {
            cServerLog::WriteLog("ERROR - SQL_GAME_PROCESS_QUEST_SELECT - CHARACTER_IDX(%u,%d)",
                                 mPlayer.GetCharacterIdx(), static_cast<int>(rows.size()));
            continue;
        }
        QuestProgressRow& slot = quests.Slot(used++);
        slot = row;
        slot.saveResult = 0;
        // The clock of a timed quest starts at the load, so the loaded timeValue counts as the
        // time left from this moment on.
        slot.startTick = IsTimedQuest(*define) ? now : 0;
    }
    return stale;
}

// Sends one head followed by one entry per held quest. The slot number goes out as the entry's
// index, and the loop takes the first `used` slots, so it relies on held quests standing together
// at the front of the list.
void cQuestFlow::SendQuestList(std::uint32_t now)
{
    const cPlayerQuests& quests = mPlayer.Quests();
    const std::uint32_t used = quests.CountSlots();
    std::vector<char> message(sizeof(MsgQuestListHead) + used * sizeof(QuestListEntry));
    const MsgQuestListHead head{{NM_QUEST, NM_QUEST_LIST}, static_cast<std::uint8_t>(used)};
    std::memcpy(message.data(), &head, sizeof(head));
    for (std::uint32_t i = 0; i < used; ++i)
    {
        const QuestProgressRow& slot = quests.Slot(i);
        // A quest whose definition is not found is still listed, with a time left of 0.
        const sQuestDefine* define = QuestDefineOf(static_cast<std::uint32_t>(slot.questIdx));
        const QuestListEntry entry{i, static_cast<std::uint32_t>(slot.questIdx),
                                   static_cast<std::uint64_t>(slot.progress), static_cast<std::uint8_t>(slot.state),
                                   define != nullptr && IsTimedQuest(*define) ? QuestTimeLeft(slot, now) : 0u};
        std::memcpy(message.data() + sizeof(head) + i * sizeof(entry), &entry, sizeof(entry));
    }
    SendToPlayer(mPlayer, message.data(), message.size());
}

// Sorts offered quests into `open` (may be taken now) and `low` (refused for the level alone) and
// appends to both, so one pair of lists can gather the offers of several NPCs. A quest refused by
// the script for another reason goes into neither list.
void cQuestFlow::Offer(const std::vector<std::uint32_t>& offered, const sQuestCandidate& who,
                       std::vector<std::uint32_t>& open, std::vector<std::uint32_t>& low)
{
    cPlayerQuests& quests = mPlayer.Quests();
    const cQuestScript* script = QUESTSCRIPT;
    for (const std::uint32_t questIdx : offered)
    {
        const sQuestDefine* define = QuestDefineOf(questIdx);
        if (define == nullptr)
        {
            cServerLog::WriteLog("Error(%d): QUEST SendNewQuestList() - failed to search quest define",
                                 mPlayer.GetMapIndex());
            continue;
        }
        // These character checks match those in CanAddQuest: an ended quest that does not repeat,
        // a cool-down still running, or the quest or one of its group already held. A change to
        // one place needs the same change in the other, or the client is offered quests it is then
        // refused.
        if ((define->mRepeat == 0 && quests.IsEndQuest(questIdx, true)) || !quests.IsQuestCoolTimeOver(questIdx) ||
            quests.FindQuestSlotOrGroup(questIdx) >= 0)
            continue;
        // Without a loaded script nothing is left to refuse the quest, and it counts as open.
        const int code = script != nullptr ? script->CanAcceptQuest(questIdx, who) : QUEST_ACCEPT_OK;
        std::vector<std::uint32_t>* list =
            code == QUEST_ACCEPT_OK ? &open : code == QUEST_ACCEPT_LOW_LEVEL ? &low : nullptr;
        // Several NPCs on a map may offer the same quest, and Offer runs once per NPC, so the list
        // is searched before the quest is added.
        if (list != nullptr && std::find(list->begin(), list->end(), questIdx) == list->end())
            list->push_back(questIdx);
    }
}

// The message is a head with a 16-bit count, then the quest indexes back to back. An empty list is
// valid and sends the head alone with a count of 0.
void cQuestFlow::SendOffers(std::uint8_t protocol, const std::vector<std::uint32_t>& quests)
{
    std::vector<char> message(sizeof(MsgQuestOfferHead) + quests.size() * sizeof(std::uint32_t));
    const MsgQuestOfferHead head{{NM_QUEST, protocol}, static_cast<std::uint16_t>(quests.size())};
    std::memcpy(message.data(), &head, sizeof(head));
    // An empty vector may answer a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!quests.empty())
        std::memcpy(message.data() + sizeof(head), quests.data(), quests.size() * sizeof(std::uint32_t));
    SendToPlayer(mPlayer, message.data(), message.size());
}

// Gathers the offers of the NPCs on the character's own map and sends them as complete lists. The
// open list goes out even when empty, which tells the client that nothing is on offer; the
// low-level list is sent when it holds something.
void cQuestFlow::SendNewQuestList()
{
    const cObjectManager* objects = OBJECTMANAGER;
    const cQuestManager* manager = QUESTMANAGER;
    if (!mPlayer.IsGameIn() || objects == nullptr || manager == nullptr)
        return;
    // Built once before the loop, so all NPCs' quests are judged against the same picture of the
    // character.
    const sQuestCandidate who = QuestCandidateOf(mPlayer);
    std::vector<std::uint32_t> open;
    std::vector<std::uint32_t> low;
    for (const auto& [id, npc] : objects->GetNpcMap())
    {
        if (npc == nullptr)
        {
            cServerLog::WriteLog("Error(%d): QUEST SendNewQuestList() - not exist npc", mPlayer.GetMapIndex());
            continue;
        }
        if (npc->GetMapIndex() != mPlayer.GetMapIndex())
            continue;
        const std::set<std::uint32_t>* offered =
            manager->GetNpcQuestList(static_cast<std::uint32_t>(npc->GetClassIdx()));
        if (offered != nullptr)
            Offer({offered->begin(), offered->end()}, who, open, low);
    }
    SendOffers(NM_QUEST_NPC_LIST, open);
    if (!low.empty())
        SendOffers(NM_QUEST_NPC_LOW_LIST, low);
}

// Offers the quests tied to one trigger kind, provided the NPC that gives them stands on the
// character's map. A kind without quests sends nothing, while a kind whose quests are all filtered
// out still sends an empty open list.
void cQuestFlow::SendEventQuestList(std::uint8_t kind)
{
    const cObjectManager* objects = OBJECTMANAGER;
    const cQuestManager* manager = QUESTMANAGER;
    // The kind is checked against the last known trigger before it is used to look up a list.
    if (kind > QUEST_TRIGGER_TITLE || objects == nullptr || manager == nullptr)
        return;
    const std::vector<std::uint32_t>& events = manager->GetTriggerQuestList(kind);
    if (events.empty())
        return;
    const sQuestCandidate who = QuestCandidateOf(mPlayer);
    std::vector<std::uint32_t> open;
    std::vector<std::uint32_t> low;
    for (const std::uint32_t questIdx : events)
    {
        const sQuestDefine* define = QuestDefineOf(questIdx);
        if (define == nullptr)
        {
            cServerLog::WriteLog("Error(%d): QUEST SendEventQuestList() - failed to search questIdx", questIdx);
            continue;
        }
        for (const auto& [id, npc] : objects->GetNpcMap())
        {
            if (npc == nullptr)
            {
                cServerLog::WriteLog("Error(%d): QUEST SendEventQuestList() - not exist npc", mPlayer.GetMapIndex());
                continue;
            }
            // The same NPC class may stand on the map more than once; Offer then meets the quest
            // again and its duplicate check keeps it listed once.
            if (npc->GetMapIndex() == mPlayer.GetMapIndex() &&
                static_cast<std::uint32_t>(npc->GetClassIdx()) == define->mGiveNpc)
                Offer({questIdx}, who, open, low);
        }
    }
    SendOffers(NM_QUEST_EVENT_LIST, open);
    if (!low.empty())
        SendOffers(NM_QUEST_EVENT_LOW_LIST, low);
}

// Posts the running quests as one record. False means either that there was nothing to save or
// that the post did not go, so a caller cannot take it as a failure by itself.
bool cQuestFlow::SaveQuestUpdate(cSQLPort& posts, std::uint32_t now)
{
    const cPlayerQuests& quests = mPlayer.Quests();
    auto record = std::make_unique<sQuestUpdateRecord>();
    record->characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    // The first slot without a key ends the walk, so a gap in the list would leave the quests
    // behind it unsaved.
    for (std::uint32_t i = 0; i < QUEST_SLOTS && quests.Slot(i).questKey != 0; ++i)
    {
        const QuestProgressRow& slot = quests.Slot(i);
        const sQuestDefine* define = QuestDefineOf(static_cast<std::uint32_t>(slot.questIdx));
        // Quests in another state than 0, or without a definition, are passed over and do not end
        // the walk.
        if (slot.state != 0 || define == nullptr)
            continue;
        QuestProgressRow& saved = record->quests[record->count++];
        saved = slot;
        // Time type 2 stores what is left: a value of 60000 with 25000 ticks gone is saved as
        // 35000. Other types save the value as it stands. The change is made to the copy, because
        // the slot still counts from its own startTick, and lowering its value too would subtract
        // the same time again at the next save.
        if (define->mLimit && define->mLimit->mTimeType == 2)
            saved.timeValue = static_cast<std::int32_t>(QuestTimeLeft(slot, now));
    }
    return record->count > 0 && posts.Post<SQL_GAME_PROCESS_QUEST_UPDATE>(*record);
}

// Answers 0 when the quest may be taken, otherwise the code to tell the client. It changes and
// reserves nothing. The order of the checks decides which refusal is told when several apply.
std::uint32_t cQuestFlow::CanAddQuest(bool byItem, std::uint32_t questIdx, std::uint32_t npcId)
{
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
        return static_cast<std::uint32_t>(eQuestAddResult::Refused);
    // A quest started by an item has no giver, so npcId is ignored in that case.
    if (!byItem)
    {
        const cObjectManager* objects = OBJECTMANAGER;
        cNpc* npc = objects != nullptr ? objects->GetNpc(npcId) : nullptr;
        if (npc == nullptr)
            return static_cast<std::uint32_t>(eQuestAddResult::Refused);
        // The NPC sent by the client must really offer this quest; its class, not its object id,
        // is what the quest lists are kept by.
        if (!QUESTMANAGER->IsHaveQuest(questIdx, static_cast<std::uint32_t>(npc->GetClassIdx())))
            return static_cast<std::uint32_t>(eQuestAddResult::NotOffered);
    }
    cPlayerQuests& quests = mPlayer.Quests();
    if (define->mRepeat == 0 && quests.IsEndQuest(questIdx, true))
        return static_cast<std::uint32_t>(eQuestAddResult::Ended);
    if (!quests.IsQuestCoolTimeOver(questIdx))
        return static_cast<std::uint32_t>(eQuestAddResult::CoolDown);
    // Tested before the held check: a character with a full list who asks for a quest he already
    // has is told Full, not Held.
    if (quests.FindFreeQuestSlot() < 0)
        return static_cast<std::uint32_t>(eQuestAddResult::Full);
    if (quests.FindQuestSlotOrGroup(questIdx) >= 0)
        return static_cast<std::uint32_t>(eQuestAddResult::Held);
    // Compares only. The sum goes into the request as a negative amount in SaveQuestInsert and is
    // settled when Inserted handles the answer.
    if (define->mLimit && define->mLimit->mTakeMoney != 0 && define->mLimit->mTakeMoney > mPlayer.GetMoney())
        return static_cast<std::uint32_t>(eQuestAddResult::NoMoney);
    const cQuestScript* script = QUESTSCRIPT;
    const int code = script != nullptr ? script->CanAcceptQuest(questIdx, QuestCandidateOf(mPlayer)) : QUEST_ACCEPT_OK;
    // A refusal by the script is passed on with the script's own number, so the answer is not
    // limited to eQuestAddResult values.
    return code == QUEST_ACCEPT_OK ? 0u : static_cast<std::uint32_t>(code);
}

// Answers the quest the item in this slot starts, or a refusal as a negative eQuestAddResult. The
// 64-bit type keeps the two apart: a 32-bit quest index is never negative here. The item is not
// used up yet; SaveQuestInsert does that.
std::int64_t cQuestFlow::QuestOfItem(std::uint16_t slot)
{
    const auto refused = -static_cast<std::int64_t>(eQuestAddResult::BadItem);
    cPlayerInventory& inventory = mPlayer.Inventory();
    const TB_INVENTORY* record = inventory.Slot(slot);
    if (mPlayer.GetStateDie() || !inventory.Caps().IsBagIndex(slot) || !IsInventorySlotUsed(record) ||
        record->useMark != 0)
        return refused;
    const ItemDefineRow* define = InventoryDefine(*record);
    const cItemManager* items = ITEMMANAGER;
    if (define == nullptr || items == nullptr)
        return refused;
    if (!IsItemUsable(items->GetItemLimit(define->mIdx), mPlayer.GetItemRequester(0).user))
        return refused;
    const ItemAbilityRow* ability = items->GetItemAbility(define->mIdx);
    const std::uint32_t quest = ability != nullptr ? ItemStartQuest(*ability) : 0;
    if (ability == nullptr || define->mType != ITEM_TYPE_CONSUMABLE || define->mSubType != ITEM_SUBTYPE_QUEST_START ||
        quest == 0)
        return refused;
    // Checked last, so Sealed is told just for an item that would otherwise start its quest; the
    // other refusals come out as BadItem.
    if (IsSealed(*record))
        return -static_cast<std::int64_t>(eQuestAddResult::Sealed);
    return quest;
}

// Prepares taking a quest: the item used up, the items given, the money and the starting progress
// go into one request. `changes` holds what the slots will contain afterwards, while the record's
// rows hold the differences for the database. Answers 0 once the request is posted; the quest
// enters the list later, in Inserted. Returning before the final Change leaves the inventory as it
// was.
std::uint32_t cQuestFlow::SaveQuestInsert(cSQLPort& posts, std::uint32_t questIdx, bool byItem, std::uint16_t itemSlot)
{
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog(byItem ? "Error(%d): QUEST SaveQuestInsertByItem() - failed to search questIdx"
                                    : "Error(%d): QUEST SaveQuestInsert() - failed to search questIdx",
                             questIdx);
        return static_cast<std::uint32_t>(eQuestAddResult::Refused);
    }
    const auto noRoom = static_cast<std::uint32_t>(byItem ? eQuestAddResult::BadItem : eQuestAddResult::NoRoom);
    cPlayerInventory& inventory = mPlayer.Inventory();
    auto record = std::make_unique<sQuestInsertRecord>();
    std::vector<SlotContent> changes;
    if (byItem)
    {
        const TB_INVENTORY* used = inventory.Slot(itemSlot);
        if (!inventory.Caps().IsBagIndex(itemSlot) || !IsInventorySlotUsed(used))
            return noRoom;
        TB_INVENTORY after = *used;
        after.count = static_cast<std::int16_t>(used->count - 1);
        // A stack of 5 becomes 4 in the slot; the last unit leaves an empty record instead of a
        // stack of 0.
        changes.push_back({itemSlot, after.count > 0 ? after : TB_INVENTORY{}});
        TB_INVENTORY image = *used;
        // The database row carries the change in count, -1, and not the new count.
        image.count = -1;
        record->items[record->itemCount++] = image;
    }
    if (define->mLimit)
    {
        const cItemManager* items = ITEMMANAGER;
        const auto& give = define->mLimit->mGiveItems;
        cPossessionLimits limits(inventory);
        bool overLimit = false;
        for (std::uint8_t i = 0; i < give.mCount; ++i)
        {
            const sQuestItem& item = give.mValues[i];
            const ItemDefineRow* itemDefine = items != nullptr ? items->FindItemDefine(item.mItemIdx) : nullptr;
            if (item.mItemIdx == 0 || item.mCount == 0 || itemDefine == nullptr)
                continue;
            // Marks where this gift's slots begin, so that the loop below turns them, and not the
            // slots of earlier gifts, into rows.
            const std::size_t before = changes.size();
            const auto count = static_cast<std::int32_t>(item.mCount);
            // A gift goes in whole or the quest is refused; fewer units placed than asked means
            // the bag has no room.
            if (PlaceInBag(inventory, *itemDefine, count, changes, QUEST_ITEM_ROWS) != count)
                return noRoom;
            // The gift is tested before it is booked with Gained; booked first, it would be
            // counted twice in its own test. One `limits` serves the whole loop so that later
            // gifts can be judged with earlier ones included.
            overLimit = overLimit || limits.IsOver(*itemDefine, count);
            limits.Gained(*itemDefine, count);
            for (std::size_t k = before; k < changes.size(); ++k)
            {
                TB_INVENTORY image = changes[k].item;
                const TB_INVENTORY* held = inventory.Slot(changes[k].slot);
                // A newly filled slot has no database index yet, so its row goes out with index 0
                // and its full count. For a stack that was already there the row carries the units
                // added: 7 raised to 10 sends 3.
                if (image.idx == inventory::NOT_STORED_YET)
                    image.idx = 0;
                else
                    image.count = static_cast<std::int16_t>(image.count - held->count);
                record->items[record->itemCount++] = image;
            }
        }
        // Room is told before the possession limit.
        if (overLimit)
            return static_cast<std::uint32_t>(eQuestAddResult::OverLimit);
    }
    if (!define->mDuty)
    {
        cServerLog::WriteLog(byItem ? "Error(%d): QUEST SaveQuestInsertByItem() - failed to search duty"
                                    : "Error(%d): QUEST SaveQuestInsert() - failed to search duty",
                             questIdx);
        return static_cast<std::uint32_t>(eQuestAddResult::Refused);
    }
    std::uint64_t progress = 0;
    // Progress keeps 8 bits per duty. The first talk duty starts with a count of 1: at index 2
    // that is 1 << 16, or 65536. Later talk duties are left at 0.
    for (std::uint8_t k = 0; k < define->mDuty->mCount; ++k)
        if (define->mDuty->mDuties[k].mKind == QUEST_DUTY_TALKNPC)
        {
            progress = std::uint64_t{1} << (8 * k);
            break;
        }
    record->characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    record->questIdx = static_cast<std::int32_t>(questIdx);
    record->progress = static_cast<std::int64_t>(progress);
    // The time fields are filled for a quest taken from an NPC; one started by an item leaves them
    // as the record was created. A limit of 600 is sent as 600000.
    if (!byItem && IsTimedQuest(*define))
    {
        record->timeKind = static_cast<std::int8_t>(define->mLimit->mTimeType);
        record->timeLimit = static_cast<std::int32_t>(define->mLimit->mTime * 1000);
    }
    // Negative because it is a debit: a price of 500 is sent as -500, and Inserted passes on the
    // amount of the answered record with that sign.
    record->money = define->mLimit ? -static_cast<std::int32_t>(define->mLimit->mTakeMoney) : 0;
    record->tutorialStep =
        define->mType == QUEST_TUTORIAL && define->mLimit && define->mLimit->mTutorialMode > 0
            ? define->mLimit->mTutorialMode
            : 0;
    const auto post = [&] {
        return byItem ? posts.Post<SQL_GAME_PROCESS_QUEST_INSERTBYITEM>(*record)
                      : posts.Post<SQL_GAME_PROCESS_QUEST_INSERT>(*record);
    };
    // The post travels with the slot changes so that both succeed or are refused in one call. The
    // answer handling counts on these slots being pending in the ledger until then, since
    // ApplyRows rejects rows for slots that are not.
    if (!inventory.Change(mPlayer.Items(), changes, post))
        return static_cast<std::uint32_t>(eQuestAddResult::Refused);
    return 0;
}

// Finishes what SaveQuestInsert began. A failed request or rows that do not match memory come back
// as a fault for the caller; a refusal by the database is told to the client here and is no fault.
// On success the items come first, then the quest slot, the reply, the new offers and the money.
QuestItemsAnswer cQuestFlow::Inserted(const sQuestInsertRecord& record, std::uint32_t requestResult, bool byItem,
                                      std::uint32_t now)
{
    const std::span<const TB_INVENTORY> rows = HeldRows(record);
    if (requestResult != 0)
    {
        cServerLog::WriteLog(byItem ? "WARNING - SQL_GAME_PROCESS_QUEST_INSERTBYITEM - CHARACTER_IDX(%u)"
                                    : "WARNING - SQL_GAME_PROCESS_QUEST_INSERT - CHARACTER_IDX(%u)",
                             mPlayer.GetCharacterIdx());
        return Fail(rows, ResultFault::RequestError(requestResult));
    }
    const std::uint8_t category = byItem ? std::uint8_t{NM_QUEST} : std::uint8_t{NM_NPC};
    const std::uint8_t protocol = byItem ? std::uint8_t{NM_QUEST_BYITEM_RESULT} : std::uint8_t{NM_NPC_QUEST_ADD_RESULT};
    if (record.result != 0)
    {
        QuestItemsAnswer answer = Fail(rows, ResultFault::RetValue(record.result));
        // Fail is called for its putting back of the slots. A non-zero result is an ordinary
        // refusal, so the fault it set is removed again.
        answer.fault.reset();
        SendReply(category, protocol, static_cast<std::uint32_t>(record.result));
        cServerLog::WriteLog(byItem ? "Error - SQL_GAME_PROCESS_QUEST_INSERTBYITEM(%d,%d,%d)"
                                    : "Error - SQL_GAME_PROCESS_QUEST_INSERT(%d,%d,%d)",
                             mPlayer.GetObjectId(), record.questIdx, record.result);
        return answer;
    }
    QuestItemsAnswer answer = ApplyRows(rows);
    if (answer.fault)
        return answer;
    SendQuestItems(mPlayer, NM_ITEM_QUEST_GAIN, answer, byItem ? "QUEST INSERT BY ITEM" : "QUEST INSERT");
    const auto questIdx = static_cast<std::uint32_t>(record.questIdx);
    const sQuestDefine* define = QuestDefineOf(questIdx);
    cPlayerQuests& quests = mPlayer.Quests();
    // Looked up again at answer time, because the list may have filled since CanAddQuest. With no
    // slot free the items are already applied and the money is still settled below; just the quest
    // itself is left out.
    const int free = quests.FindFreeQuestSlot();
    // A full list is told as the refusal it is: the quest is not in a slot.
    MsgNpcQuestAdded reply{{category, protocol}, static_cast<std::uint32_t>(eQuestAddResult::Full), 0, 0, 0, 0, 0};
    if (free < 0)
        WriteQuestLog(0, mPlayer.GetCharacterIdx(), questIdx, "FAIL : quest list full");
    else
    {
        QuestProgressRow& slot = quests.Slot(static_cast<std::uint32_t>(free));
        // The slot takes the row the database answered with, then the fields that count in memory
        // are set afresh, with the clock starting at the answer and not at the request.
        slot = record.quest;
        slot.state = 0;
        slot.saveResult = 0;
        slot.startTick = define != nullptr && IsTimedQuest(*define) ? now : 0;
        reply = {{category, protocol}, 0, static_cast<std::uint32_t>(free), questIdx,
                 static_cast<std::uint64_t>(slot.progress), 0, static_cast<std::uint32_t>(slot.timeValue)};
        WriteQuestLog(0, mPlayer.GetCharacterIdx(), questIdx, "ADD");
    }
    SendToPlayer(mPlayer, &reply, sizeof(reply));
    // Comes after the slot is filled, so that Offer finds the quest held and drops it from the
    // lists.
    SendNewQuestList();
    SendLimitPenalty(questIdx, false);
    if (record.money != 0)
    {
        char text[64];
        std::snprintf(text, sizeof(text), byItem ? "QUEST_INSERTBYITEM::Money(=%d)" : "QUEST_INSERT::Money(=%d)",
                      record.money);
        if (!SettleQuestMoney(mPlayer, record.money, text))
            cServerLog::WriteLog(byItem
                                     ? "Error - SQL_GAME_PROCESS_QUEST_INSERTBYITEM AddMoney(=%d) != ResultMoney(=%d)."
                                     : "Error - SQL_GAME_PROCESS_QUEST_INSERT AddMoney(=%d) != ResultMoney(=%d).",
                                 0, record.money);
    }
    // The new quest may already be served by what the character holds.
    cQuestDuties(mPlayer).UpdateDutyItem();
    return answer;
}

// Prepares giving up a quest: the items to hand back are gathered as rows and posted with the
// quest's key. The quest stays in its slot until Deleted handles the answer. `automatic` selects
// the request and turns a missing quest from NotHeld into Refused.
eQuestDeleteResult cQuestFlow::SaveQuestDelete(cSQLPort& posts, std::uint32_t slot, std::uint32_t questIdx,
                                               bool automatic)
{
    const eQuestDeleteResult missing = automatic ? eQuestDeleteResult::Refused : eQuestDeleteResult::NotHeld;
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
        return missing;
    cPlayerQuests& quests = mPlayer.Quests();
    // The slot comes with the request, so it must really hold this quest; a negative key means it
    // does not.
    const std::int64_t key = quests.GetQuestSlotId(slot, questIdx);
    if (key < 0)
    {
        cServerLog::WriteLog(automatic ? "ERROR NM_QUEST_DELAUTO_REQ (%d, %d, %d)"
                                       : "ERROR NM_QUEST_DEL_REQ (%d, %d, %d)",
                             mPlayer.GetCharacterIdx(), questIdx, slot);
        return missing;
    }
    if (quests.Slot(slot).state != 0)
        return eQuestDeleteResult::Refused;
    auto record = std::make_unique<sQuestDeleteRecord>();
    std::vector<TB_INVENTORY> images;
    const cPlayerInventory& inventory = mPlayer.Inventory();
    if (define->mDuty)
        for (std::uint8_t k = 0; k < define->mDuty->mCount; ++k)
        {
            const sQuestDutyEntry& duty = define->mDuty->mDuties[k];
            const cItemManager* items = ITEMMANAGER;
            const ItemDefineRow* item = items != nullptr ? items->FindItemDefine(duty.mValue1) : nullptr;
            // For a collect duty whose item belongs in the special bag, all units in the bag are
            // taken, not just the number the duty asks for.
            if (duty.mKind == QUEST_DUTY_COLLECT && item != nullptr && IsSpecialBagItem(*item))
                TakeUnits(duty.mValue1, inventory.Counts().BagUnits(duty.mValue1), images);
        }
    if (define->mEnd)
        for (std::uint8_t i = 0; i < define->mEnd->mTakeItems.mCount; ++i)
        {
            const sQuestItem& item = define->mEnd->mTakeItems.mValues[i];
            const ItemCount* held = inventory.Counts().Find(item.mItemIdx);
            // Takes what is there, up to the number named: 5 named and 3 held asks for 3, and an
            // item not held asks for 0, which adds no row. Lacking items therefore do not stop the
            // quest from being given up.
            const std::int32_t units = std::min<std::int32_t>(static_cast<std::int32_t>(item.mCount),
                                                              held != nullptr ? held->equip + held->bag : 0);
            TakeUnits(item.mItemIdx, units, images);
        }
    // Must come before the rows are copied, since the copying loop has no bound of its own.
    if (images.size() > QUEST_ITEM_ROWS)
        return eQuestDeleteResult::Refused;
    record->questKey = static_cast<std::int32_t>(key);
    record->slot = static_cast<std::int32_t>(slot);
    record->characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    std::vector<SlotContent> changes;
    for (const TB_INVENTORY& image : images)
    {
        record->items[record->itemCount++] = image;
        TB_INVENTORY after = *inventory.Slot(static_cast<std::uint16_t>(image.slot));
        // The row's count is negative, so adding it gives what stays: 10 held with a row of -4
        // leaves 6, and a result of 0 empties the slot.
        after.count = static_cast<std::int16_t>(after.count + image.count);
        changes.push_back({static_cast<std::uint16_t>(image.slot), after.count > 0 ? after : TB_INVENTORY{}});
    }
    const auto post = [&] {
        return automatic ? posts.Post<SQL_GAME_PROCESS_QUEST_DELETEAUTO>(*record)
                         : posts.Post<SQL_GAME_PROCESS_QUEST_DELETE>(*record);
    };
    if (!mPlayer.Inventory().Change(mPlayer.Items(), changes, post))
        return eQuestDeleteResult::Refused;
    return eQuestDeleteResult::Done;
}

// Finishes what SaveQuestDelete began. The quest leaves its slot only after the database agreed
// and the item rows matched; on a failed request, a refusal or a mismatch it stays where it is.
QuestItemsAnswer cQuestFlow::Deleted(const sQuestDeleteRecord& record, std::uint32_t requestResult, bool automatic)
{
    const std::span<const TB_INVENTORY> rows = HeldRows(record);
    const auto slot = static_cast<std::uint32_t>(record.slot);
    // Read before DeleteQuest gives up the slot, as the log and the penalties below still need the
    // quest. A negative slot turns into a large unsigned number and fails the range check.
    const std::uint32_t questIdx =
        slot < QUEST_SLOTS ? static_cast<std::uint32_t>(mPlayer.Quests().Slot(slot).questIdx) : 0;
    const std::string failText =
        QuestFailText(automatic ? "SQL_GAME_PROCESS_QUEST_DELETEAUTO" : "SQL_GAME_PROCESS_QUEST_DELETE",
                      slot < QUEST_SLOTS ? &mPlayer.Quests().Slot(slot) : nullptr);
    if (requestResult != 0)
    {
        WriteQuestLog(2, mPlayer.GetCharacterIdx(), questIdx, failText.c_str());
        cServerLog::WriteLog(automatic ? "WARNING - SQL_GAME_PROCESS_QUEST_DELETEAUTO - CHARACTER_IDX(%u)"
                                       : "WARNING - SQL_GAME_PROCESS_QUEST_DELETE - CHARACTER_IDX(%u)",
                             mPlayer.GetCharacterIdx());
        return Fail(rows, ResultFault::RequestError(requestResult));
    }
    const std::uint8_t protocol = automatic ? std::uint8_t{NM_QUEST_DELAUTO_RESULT} : std::uint8_t{NM_QUEST_DEL_RESULT};
    if (record.result != 0)
    {
        QuestItemsAnswer answer = Fail(rows, ResultFault::RetValue(record.result));
        // As in Inserted, a refusal is answered to the client and not handed on as a fault.
        answer.fault.reset();
        SendReply(NM_QUEST, protocol, static_cast<std::uint32_t>(record.result));
        WriteQuestLog(2, mPlayer.GetCharacterIdx(), questIdx, failText.c_str());
        return answer;
    }
    QuestItemsAnswer answer = ApplyRows(rows);
    if (answer.fault)
        return answer;
    WriteQuestLog(2, mPlayer.GetCharacterIdx(), questIdx, automatic ? "DELETEAUTO" : "DELETE");
    mPlayer.Quests().DeleteQuest(slot);
    // Both penalties are sent by quest index, so they do not depend on the slot given up just
    // above.
    SendFailPenalty(questIdx);
    SendEndPenalty(questIdx);
    SendQuestItems(mPlayer, NM_ITEM_QUEST_TAKE, answer, "QUEST TAKE");
    SendReply(NM_QUEST, protocol, 0);
    return answer;
}

// Adds rows with negative counts to `images` until `units` are covered, walking the slots in
// ascending order; the inventory is not touched. Asked for 7 with stacks of 5 and 4, it adds -5
// and -2. False means the slots held too few, with the rows found so far left in `images`.
bool cQuestFlow::TakeUnits(std::uint32_t itemId, std::int32_t units, std::vector<TB_INVENTORY>& images)
{
    const cPlayerInventory& inventory = mPlayer.Inventory();
    for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory::SPECIAL_LAST && units > 0; ++slot)
    {
        const TB_INVENTORY* held = inventory.Slot(slot);
        // A slot already in `images` is passed over. An item named by both a collect duty and the
        // end list would otherwise be taken twice from the same stack.
        if (!IsInventorySlotUsed(held) || static_cast<std::uint32_t>(held->itemId) != itemId ||
            std::any_of(images.begin(), images.end(), [&](const TB_INVENTORY& i) { return i.slot == held->slot; }))
            continue;
        const std::int32_t taken = std::min(units, std::int32_t{held->count});
        TB_INVENTORY image = *held;
        image.count = static_cast<std::int16_t>(-taken);
        images.push_back(image);
        units -= taken;
    }
    return units == 0;
}

// Puts the rows' slots back as they were before the request and answers with the fault. `applied`
// is set here as well as in ApplyRows, so success has to be read from the absence of a fault.
QuestItemsAnswer cQuestFlow::Fail(std::span<const TB_INVENTORY> rows, const ResultFault& fault)
{
    std::vector<std::uint16_t> pending;
    // Rows with a negative slot, or with a slot that is not waiting for an answer, have nothing to
    // put back.
    for (const TB_INVENTORY& row : rows)
        if (row.slot >= 0 && mPlayer.Items().IsPending(static_cast<std::uint16_t>(row.slot)))
            pending.push_back(static_cast<std::uint16_t>(row.slot));
    mPlayer.Inventory().Restore(mPlayer.Items(), pending);
    QuestItemsAnswer answer;
    answer.applied = true;
    answer.fault = fault;
    return answer;
}

// All or nothing: the rows are first compared with the slots changed at request time, and the
// inventory is written after the last one has matched. The first mismatch makes Fail put back the
// slots of all rows, including those that matched.
QuestItemsAnswer cQuestFlow::ApplyRows(std::span<const TB_INVENTORY> rows)
{
    std::vector<SlotContent> written;
    QuestItemsAnswer answer;
    for (const TB_INVENTORY& row : rows)
    {
        const bool gone = row.useMark == 1;
        const bool pending = row.slot >= 0 && mPlayer.Items().IsPending(static_cast<std::uint16_t>(row.slot));
        const TB_INVENTORY* held = pending ? mPlayer.Inventory().Slot(static_cast<std::uint16_t>(row.slot)) : nullptr;
        // A row must carry a real database index. A removed row must meet a slot already emptied
        // and have a count of 0; otherwise its count must equal the one in memory. A stack cut
        // from 5 to 4 at request time accepts a row with 4 and rejects one with 5.
        const bool expected = held != nullptr && row.idx >= 1 && row.idx != inventory::NOT_STORED_YET &&
                              (gone ? !IsInventorySlotUsed(held) && row.count == 0 : row.count == held->count);
        if (!expected)
            return Fail(rows, ResultFault::Inventory(row));
        // Has to be read before Apply, while the slot still shows that it has no database index.
        // The entry stands at the same position as the row's entry in `records`.
        answer.added.push_back(!gone && held->idx == inventory::NOT_STORED_YET);
        TB_INVENTORY stored = row;
        stored.useMark = 0;
        written.push_back({static_cast<std::uint16_t>(row.slot), gone ? TB_INVENTORY{} : stored});
        // A removed row is reported as the database sent it, useMark included, because the slot
        // itself will hold nothing to tell which item went.
        answer.records.push_back(gone ? row : stored);
    }
    mPlayer.Inventory().Apply(mPlayer.Items(), written);
    answer.applied = true;
    return answer;
}

void cQuestFlow::SendReply(std::uint8_t category, std::uint8_t protocol, std::uint32_t result)
{
    const MsgResult reply{{category, protocol}, result};
    SendToPlayer(mPlayer, &reply, sizeof(reply));
}

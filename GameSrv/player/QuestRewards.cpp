// A quest completed and rewarded, the effects quests lay on the character, and what the quest conditions read of him.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/ItemRows.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/data/QuestScript.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/BagPlacement.h"
#include "GameSrv/player/CarryLimits.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerQuestFlow.h"
#include "GameSrv/player/PlayerSkillExperience.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"
#include "GameSrv/world/influence/InfluenceFields.h"
#include "GameSrv/world/influence/SkillInfluences.h"

namespace
{
using SlotContent = cItemLedger::SlotContent;

// The units held in equipment and bag.
std::int32_t QuestUnitsHeld(const cPlayer& player, std::uint32_t itemId)
{
    // Items without an entry in the counts come back as null and are read as zero units held.
    const ItemCount* held = player.Inventory().Counts().Find(itemId);
    return held != nullptr ? held->equip + held->bag : 0;
}
} // namespace

// Null stands both for an unknown quest and for a quest manager that is not there, so callers need
// a single test. A non-null result also proves that QUESTMANAGER was set, which SaveQuestReward
// relies on.
const sQuestDefine* QuestDefineOf(std::uint32_t questIdx)
{
    const cQuestManager* quests = QUESTMANAGER;
    return quests != nullptr ? quests->GetQuestDefine(questIdx) : nullptr;
}

// Without the world services the event is dropped silently. In this file kind 3 goes with the
// completion of a quest and kind 4 with its reward.
void WriteQuestLog(std::uint8_t kind, std::uint32_t characterIdx, std::uint32_t questIdx, const char* text)
{
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogQuestEvent(kind, characterIdx, questIdx, text);
}

// The balance is read on both sides of Settle, because the log needs the old and the new sum and
// the notice carries the new one. When the purse refuses the amount, neither notice nor log is
// written and the caller gets false.
bool SettleQuestMoney(cPlayer& player, std::int32_t amount, const char* logText)
{
    const std::uint32_t before = player.Purse().Money();
    if (!player.Purse().Settle(amount))
        return false;
    const std::uint32_t after = player.Purse().Money();
    player.MoneyNotices().Notice(MsgMoneyNotice{{NM_PLAYER, NM_PLAYER_MONEY}, after, player.GetObjectType(), amount});
    // The text goes in as an argument of "%s", so a percent sign inside it is not taken for a
    // format.
    if (cWorldServices* game = WorldServices())
        game->LogWriter().LogMoneyEvent(player.GetCharacterIdx(), before, after, "%s", logText);
    return true;
}

// A null slot is allowed and prints status and check as 0, which lets the answer handlers build
// the text even when the quest is no longer in its slot. Longer text is cut to the buffer by
// snprintf.
std::string QuestFailText(const char* code, const QuestProgressRow* slot)
{
    char text[128];
    std::snprintf(text, sizeof(text), "FAIL %s [status : %d], [check : %ld]", code,
                  slot != nullptr ? int{slot->state} : 0, slot != nullptr ? static_cast<long>(slot->progress) : 0L);
    return text;
}

// Gathers what the quest conditions test into one value. The plain fields are a snapshot of this
// moment, while the two callbacks keep a reference to the player and read him when called, so the
// candidate must not outlive him.
sQuestCandidate QuestCandidateOf(cPlayer& player)
{
    const PlayerCharacterRecord& character = player.Character().GetCharacterRecord();
    const PlayerExrInfo& exr = player.Character().GetExrInfo();
    const PlayerProgress& progress = player.Character().GetProgress();
    sQuestCandidate who;
    who.connected = player.GetConnectionKey() != 0;
    who.cafeMember = player.Duties().GetCafeKind() != 0;
    who.level = character.level;
    who.race = character.classGroup;
    who.gender = character.classVariant;
    who.job = character.job;
    who.transformId = exr.chgMonsterIdx;
    who.titleId = exr.title;
    for (std::size_t i = 0; i < std::size(who.specialJobSkills); ++i)
        who.specialJobSkills[i] = {progress.makeSkill[i].kind, progress.makeSkill[i].level};
    who.countItems = [&player](std::uint32_t itemIdx, std::uint32_t wanted) {
        // A negative sum is raised to 0 first, since the cast to unsigned would turn it into a
        // huge count. The answer is capped at what was asked: with 7 held and 5 wanted it is 5,
        // with 2 held it is 2.
        const std::int32_t held = std::max(QuestUnitsHeld(player, itemIdx), 0);
        return std::min(static_cast<std::uint32_t>(held), wanted);
    };
    who.isEndQuest = [&player](std::uint32_t questIdx) { return player.Quests().IsEndQuest(questIdx, false); };
    who.now = std::time(nullptr);
    return who;
}

// Logs each stored row and packs them all into one message, a head followed directly by the wire
// records. An empty answer sends nothing. The head keeps the number of rows in one byte, so an
// answer may hold at most 255, and answer.added must run parallel to answer.records.
void SendQuestItems(cPlayer& player, std::uint8_t protocol, const QuestItemsAnswer& answer, const char* reason)
{
    if (answer.records.empty())
        return;
    cWorldServices* game = WorldServices();
    std::vector<char> message(sizeof(MsgItemQuestRecords) + answer.records.size() * sizeof(ItemWireRecord));
    const MsgItemQuestRecords head{{NM_ITEM, protocol}, static_cast<std::uint8_t>(answer.records.size())};
    std::memcpy(message.data(), &head, sizeof(head));
    for (std::size_t i = 0; i < answer.records.size(); ++i)
    {
        const TB_INVENTORY& row = answer.records[i];
        // A use mark of 1 means the stack is used up. It decides the log kind before the added
        // flag is looked at.
        const bool gone = row.useMark == 1;
        if (game != nullptr)
            game->LogWriter().LogInventoryEvent(gone            ? INVENTORY_LOG_DELETE
                                                : answer.added[i] ? INVENTORY_LOG_ADD
                                                                  : INVENTORY_LOG_CHANGE,
                                                player.GetCharacterIdx(), row, "%s", reason);
        // The log above gets the row as stored. The client gets a copy, in which a stack that is
        // gone shows a count of 0.
        TB_INVENTORY shown = row;
        if (gone)
            shown.count = 0;
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &shown);
        std::memcpy(message.data() + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    SendToPlayer(player, message.data(), message.size());
}

// Checks the completion and posts it to the database. Done means only that the request was posted:
// the quest's state changes in Completed, when the answer arrives. Each refusal before the
// inventory change leaves the quest slot as it was.
eQuestCompleteResult cQuestFlow::SaveQuestComplete(cSQLPort& posts, std::uint32_t slot, std::uint32_t questIdx,
                                                   std::uint32_t now)
{
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST SaveQuestComplete() - failed to search questIdx", questIdx);
        return eQuestCompleteResult::NotHeld;
    }
    // The index must be checked before Slot is called, as the reference taken below is used
    // without another test.
    if (slot >= QUEST_SLOTS)
        return eQuestCompleteResult::NotHeld;
    const QuestProgressRow& held = mPlayer.Quests().Slot(slot);
    // The limit itself is still in time: with a start of 1000 and a time value of 600, 1600 passes
    // and 1601 is TimeOver. This test comes before the state, so a quest already completed but
    // past its time also answers TimeOver.
    if (define->mLimit && define->mLimit->mTimeType != 0 &&
        static_cast<std::int64_t>(now - held.startTick) > std::int64_t{held.timeValue})
        return eQuestCompleteResult::TimeOver;
    if (held.state == 2)
        return eQuestCompleteResult::Completed;
    // From here on only state 0, a quest in progress, goes through. State 2 was answered above as
    // Completed.
    if (held.state != 0)
        return eQuestCompleteResult::NotHeld;
    // What he must hand in comes from two places: the collect duties, where the first value is the
    // item and the second the count, and the take list of the quest's end record, whose entries
    // without an item or a count are skipped.
    std::vector<sQuestItem> handIn;
    if (define->mDuty)
        for (std::uint8_t k = 0; k < define->mDuty->mCount; ++k)
            if (define->mDuty->mDuties[k].mKind == QUEST_DUTY_COLLECT)
                handIn.push_back({define->mDuty->mDuties[k].mValue1, define->mDuty->mDuties[k].mValue2});
    if (define->mEnd)
        for (std::uint8_t i = 0; i < define->mEnd->mTakeItems.mCount; ++i)
            if (define->mEnd->mTakeItems.mValues[i].mItemIdx != 0 && define->mEnd->mTakeItems.mValues[i].mCount != 0)
                handIn.push_back(define->mEnd->mTakeItems.mValues[i]);
    std::vector<TB_INVENTORY> images;
    for (const sQuestItem& item : handIn)
        // A second pair of the same item takes from what the first left: together they must be held.
        if (QuestUnitsHeld(mPlayer, item.mItemIdx) < static_cast<std::int32_t>(item.mCount) ||
            !TakeUnits(item.mItemIdx, static_cast<std::int32_t>(item.mCount), images))
            return eQuestCompleteResult::MissingItems;
    // The loop that fills the record below does not check its bounds, so more rows than it can
    // hold must be turned away here. The player gets the same answer as for missing items.
    if (images.size() > QUEST_ITEM_ROWS)
        return eQuestCompleteResult::MissingItems;
    auto record = std::make_unique<sQuestCompleteRecord>();
    record->questKey = held.questKey;
    record->slot = static_cast<std::int32_t>(slot);
    record->characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    record->repeatable = define->mRepeat;
    record->progress = held.progress;
    // The step is set only for a quest of type 1 whose end record has a tutorial mode above 0. In
    // all other cases it is 0.
    record->tutorialStep = define->mType == 1 && define->mEnd && define->mEnd->mTutorialMode > 0
                               ? define->mEnd->mTutorialMode
                               : 0;
    std::vector<SlotContent> changes;
    for (const TB_INVENTORY& image : images)
    {
        record->items[record->itemCount++] = image;
        // An image's count is the change, not the new total, and is added to what the slot holds.
        // A stack of 10 with an image of -4 keeps 6; with -10 nothing remains and an empty row is
        // put in the slot. The record keeps the change itself.
        TB_INVENTORY after = *mPlayer.Inventory().Slot(static_cast<std::uint16_t>(image.slot));
        after.count = static_cast<std::int16_t>(after.count + image.count);
        changes.push_back({static_cast<std::uint16_t>(image.slot), after.count > 0 ? after : TB_INVENTORY{}});
    }
    // The post is handed to Change as a callback, so the slot changes and the request are one
    // step. If Change returns false, the completion is refused.
    if (!mPlayer.Inventory().Change(mPlayer.Items(), changes,
                                    [&] { return posts.Post<SQL_GAME_PROCESS_QUEST_COMPLETE>(*record); }))
        return eQuestCompleteResult::NotHeld;
    return eQuestCompleteResult::Done;
}

// Takes the database's answer to SaveQuestComplete. There are three ways out: a failed request or
// a quest no longer in the slot gives a fault, a result code in the record is told to the player
// without a fault, and success applies the rows and moves the quest to its new state.
QuestItemsAnswer cQuestFlow::Completed(const sQuestCompleteRecord& record, std::uint32_t requestResult)
{
    const std::span<const TB_INVENTORY> rows = HeldRows(record);
    const auto slot = static_cast<std::uint32_t>(record.slot);
    // The slot may have changed while the request was under way. The quest counts as held only if
    // its key still equals the one that was sent; otherwise the slot's present quest must not be
    // touched.
    QuestProgressRow* held = slot < QUEST_SLOTS && mPlayer.Quests().Slot(slot).questKey == record.questKey
                                 ? &mPlayer.Quests().Slot(slot)
                                 : nullptr;
    const std::uint32_t questIdx = held != nullptr ? static_cast<std::uint32_t>(held->questIdx) : 0;
    const std::string failText = QuestFailText("SQL_GAME_PROCESS_QUEST_COMPLETE", held);
    if (requestResult != 0 || held == nullptr)
    {
        WriteQuestLog(3, mPlayer.GetCharacterIdx(), questIdx, failText.c_str());
        cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_QUEST_COMPLETE - CHARACTER_IDX(%u)",
                             mPlayer.GetCharacterIdx());
        // When the request went well but the quest is gone, requestResult is 0, which would name
        // no error, so 1 is put in its place.
        return Fail(rows, ResultFault::RequestError(requestResult != 0 ? requestResult : 1));
    }
    if (record.result != 0)
    {
        QuestItemsAnswer answer = Fail(rows, ResultFault::RetValue(record.result));
        // The fault made by Fail is cleared: this refusal is answered with its result code
        // instead, and the caller sees an answer without a fault.
        answer.fault.reset();
        SendReply(NM_NPC, NM_NPC_QUEST_COMPLETE_RESULT, static_cast<std::uint32_t>(record.result));
        cServerLog::WriteLog("Error - SQL_GAME_PROCESS_QUEST_COMPLETE(%d,%d)", mPlayer.GetObjectId(), record.result);
        WriteQuestLog(3, mPlayer.GetCharacterIdx(), questIdx, failText.c_str());
        return answer;
    }
    QuestItemsAnswer answer = ApplyRows(rows);
    // Rows that cannot be applied end the completion before the state is set, so the quest does
    // not show as completed and no success is sent.
    if (answer.fault)
        return answer;
    // The state comes from the record and is not assumed to be 2; the log line and the reply below
    // follow the same value.
    held->state = record.state;
    SendEndPenalty(questIdx);
    WriteQuestLog(3, mPlayer.GetCharacterIdx(), questIdx, record.state == 2 ? "COMPLETE" : "ERROR");
    SendQuestItems(mPlayer, NM_ITEM_QUEST_TAKE, answer, "QUEST TAKE");
    const MsgNpcQuestCompleted reply{{NM_NPC, NM_NPC_QUEST_COMPLETE_RESULT}, 0, slot,
                                     static_cast<std::uint8_t>(record.state)};
    SendToPlayer(mPlayer, &reply, sizeof(reply));
    return answer;
}

// Works out the reward of a completed quest and posts it. Only the items go through the inventory
// change here; experience, money, buffs, job and title are given in Rewarded, after the database
// has answered. Until the Change at the end, each refusal returns without having altered the bag.
eQuestRewardResult cQuestFlow::SaveQuestReward(cSQLPort& posts, std::uint32_t slot, std::uint32_t questIdx,
                                               std::span<const QuestRewardChoice> choices)
{
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST SaveQuestReward() - failed to search questIdx", questIdx);
        return eQuestRewardResult::Refused;
    }
    if (slot >= QUEST_SLOTS)
        return eQuestRewardResult::Refused;
    const QuestProgressRow& held = mPlayer.Quests().Slot(slot);
    // Only state 2 may be rewarded. Completed sets it from the database's answer, so a reward
    // asked for before that answer is refused.
    if (held.state != 2)
        return eQuestRewardResult::NotCompleted;
    auto record = std::make_unique<sQuestRewardRecord>();
    if (const cQuestScript* script = QUESTSCRIPT)
        record->validUntil = script->GetQuestResetTime(questIdx, std::time(nullptr));
    std::vector<sQuestItem> items;
    const sQuestReward* reward = define->mDefaultReward.get();
    if (reward != nullptr)
        for (std::uint8_t i = 0; i < reward->mItems.mCount; ++i)
            if (reward->mItems.mValues[i].mItemIdx != 0 && reward->mItems.mValues[i].mCount != 0)
                items.push_back(reward->mItems.mValues[i]);
    // This needs no null test: a define was found above, and QuestDefineOf finds none without a
    // manager.
    const cQuestManager& manager = *QUESTMANAGER;
    if (define->mSelectCount > 0)
    {
        // He must send exactly as many choices as the quest offers, counting items and buffs
        // together. A quest that offers none skips this block, and its item choices are not looked
        // at.
        if (choices.size() != static_cast<std::size_t>(define->mSelectCount))
            return eQuestRewardResult::BadChoices;
        for (const QuestRewardChoice& choice : choices)
            if (choice.kind == QUEST_CHOICE_ITEM)
                if (const std::uint32_t count = manager.IsSelectRewardItem(questIdx, choice.value); count != 0)
                    items.push_back({choice.value, count});
    }
    if (choices.size() >= 3)
        return eQuestRewardResult::Refused;
    const std::int64_t money = reward != nullptr ? reward->mMoney : 0;
    // The purse is asked before anything is posted, although the money is added only in Rewarded,
    // so a full purse refuses the reward while the quest can still be handed in again.
    if (!mPlayer.Purse().CanAddMoney(money))
        return eQuestRewardResult::PurseFull;
    std::vector<SlotContent> changes;
    const cItemManager* itemTables = ITEMMANAGER;
    cPossessionLimits limits(mPlayer.Inventory());
    bool overLimit = false;
    for (const sQuestItem& item : items)
    {
        const ItemDefineRow* itemDefine = itemTables != nullptr ? itemTables->FindItemDefine(item.mItemIdx) : nullptr;
        // Marks where this item's slot changes begin, so the inner loop below turns only the new
        // ones into record rows.
        const std::size_t before = changes.size();
        const auto count = static_cast<std::int32_t>(item.mCount);
        // All units of an item must find a place. If only some do, the whole reward is refused;
        // the changes gathered so far are a local list and are simply dropped.
        if (itemDefine == nullptr || PlaceInBag(mPlayer.Inventory(), *itemDefine, count, changes,
                                                QUEST_REWARD_ITEM_ROWS) != count)
            return eQuestRewardResult::NoRoom;
        // The check is made before this item is added to the limits, and Gained then counts it, so
        // each following item is judged on top of the earlier ones.
        overLimit = overLimit || limits.IsOver(*itemDefine, count);
        limits.Gained(*itemDefine, count);
        for (std::size_t k = before; k < changes.size(); ++k)
        {
            // The bag change holds the new total of a slot, while the record wants what is added.
            // A stack going from 30 to 50 is recorded as 20. A new stack has no stored key yet: it
            // is recorded with key 0 and its full count.
            TB_INVENTORY image = changes[k].item;
            if (image.idx == inventory::NOT_STORED_YET)
                image.idx = 0;
            else
                image.count = static_cast<std::int16_t>(image.count - mPlayer.Inventory().Slot(changes[k].slot)->count);
            record->items[record->itemCount++] = image;
        }
    }
    // Room is told before the possession limit.
    if (overLimit)
        return eQuestRewardResult::OverLimit;
    // The record has room for two buffs. A buff that the quest does not offer is left out without
    // refusing the reward.
    for (const QuestRewardChoice& choice : choices)
        if (choice.kind == QUEST_CHOICE_BUFF && record->buffCount < 2 &&
            manager.IsSelectRewardBuff(questIdx, choice.value))
            record->buffs[record->buffCount++] = choice.value;
    record->questKey = held.questKey;
    record->slot = static_cast<std::int32_t>(slot);
    record->characterIdx = static_cast<std::int32_t>(mPlayer.GetCharacterIdx());
    record->money = static_cast<std::int32_t>(money);
    record->job = reward != nullptr ? reward->mChangeJob : 0;
    record->classGroup = mPlayer.Character().GetCharacterRecord().classGroup;
    record->skillPoints = reward != nullptr ? reward->mSkillPoint : 0;
    record->title = reward != nullptr ? static_cast<std::int32_t>(reward->mTitle) : 0;
    if (!mPlayer.Inventory().Change(mPlayer.Items(), changes,
                                    [&] { return posts.Post<SQL_GAME_PROCESS_QUEST_REWARD>(*record); }))
        return eQuestRewardResult::Refused;
    return eQuestRewardResult::Done;
}

// Takes the database's answer to SaveQuestReward and gives the rest of the reward. The item rows
// come first, since a fault there must stop everything else; then the effects, the removal of the
// quest, the money and last the messages to the player.
QuestItemsAnswer cQuestFlow::Rewarded(const sQuestRewardRecord& record, std::span<const QuestSkillRow> skills,
                                      std::uint32_t requestResult)
{
    const std::span<const TB_INVENTORY> rows = HeldRows(record);
    const auto slot = static_cast<std::uint32_t>(record.slot);
    const bool held = slot < QUEST_SLOTS && mPlayer.Quests().Slot(slot).questKey == record.questKey;
    // Copied out here because DeleteQuest below takes the quest from its slot, while the end list
    // and the valid list still need its index.
    const std::uint32_t questIdx = held ? static_cast<std::uint32_t>(mPlayer.Quests().Slot(slot).questIdx) : 0;
    if (requestResult != 0 || !held)
    {
        WriteQuestLog(4, mPlayer.GetCharacterIdx(), questIdx,
                 QuestFailText("SQL_GAME_PROCESS_QUEST_REWARD", held ? &mPlayer.Quests().Slot(slot) : nullptr).c_str());
        SendReply(NM_NPC, NM_NPC_QUEST_REWARD_RESULT, static_cast<std::uint32_t>(eQuestRewardResult::Refused));
        cServerLog::WriteLog("WARNING - SQL_GAME_PROCESS_QUEST_REWARD - CHARACTER_IDX(%u)", mPlayer.GetCharacterIdx());
        return Fail(rows, ResultFault::RequestError(requestResult != 0 ? requestResult : 1));
    }
    QuestItemsAnswer answer = ApplyRows(rows);
    if (answer.fault)
        return answer;
    WriteQuestLog(4, mPlayer.GetCharacterIdx(), questIdx, "REWARD");
    SendDefaultReward(questIdx, skills);
    // The count comes back with the record, so it is held to the size of the array before it is
    // used as a loop bound.
    const std::uint32_t buffs = std::min<std::uint32_t>(std::uint32_t{record.buffCount}, std::size(record.buffs));
    for (std::uint32_t i = 0; i < buffs; ++i)
        SendRewardBuff(record.buffs[i]);
    cPlayerQuests& quests = mPlayer.Quests();
    quests.DeleteQuest(slot);
    quests.CbQuestEndListSelect(questIdx);
    // An entry that is already there is only logged. The reward is stored by now, so the money and
    // the messages still have to follow.
    if (!quests.CbQuestValidListSelect(questIdx, record.validUntil))
        cServerLog::WriteLog("Error(%d, %d): QUEST mValidQuestMap.Insert - already exist questIdx",
                             mPlayer.GetObjectId(), questIdx);
    if (record.money > 0)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "QUEST_REWARD::QuestReward(=%d):Money(=%d)", record.questKey, record.money);
        if (!SettleQuestMoney(mPlayer, record.money, text))
            cServerLog::WriteLog("Error - SQL_GAME_PROCESS_QUEST_REWARD AddMoney(=%d) != ResultMoney(=%d).", 0,
                                 record.money);
    }
    SendQuestItems(mPlayer, NM_ITEM_QUEST_GAIN, answer, "QUEST REWARD");
    SendReply(NM_NPC, NM_NPC_QUEST_REWARD_RESULT, 0);
    return answer;
}

// Gives the fixed part of a reward. False means only that the quest is unknown; a quest without
// such a reward is fine, and a step that fails here does not change the result.
bool cQuestFlow::SendDefaultReward(std::uint32_t questIdx, std::span<const QuestSkillRow> jobSkills)
{
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST SendDefaultReward() - failed to search questIdx", questIdx);
        return false;
    }
    const sQuestReward* reward = define->mDefaultReward.get();
    if (reward == nullptr)
        return true;
    if (reward->mSkillPoint != 0)
        mPlayer.Experience().SkillPointPlus(static_cast<std::uint16_t>(reward->mSkillPoint));
    // SetJob runs further down, so the experience is added before the job changes and the new job
    // is passed along.
    if (reward->mExp != 0)
        mPlayer.Experience().AddExp(reward->mExp, false, false, false, reward->mChangeJob);
    if (reward->mSxp != 0)
        AddSxp(mPlayer, reward->mSxp, false);
    for (std::uint8_t i = 0; i < reward->mBuffs.mCount; ++i)
        SendRewardBuff(reward->mBuffs.mValues[i]);
    if (reward->mChangeJob != 0)
    {
        std::vector<std::uint32_t> skills;
        // SetJob takes the number of skills as one byte. Without the cap, 300 rows would be passed
        // as 44; with it the first 255 are used.
        for (const QuestSkillRow& row : jobSkills.first(std::min<std::size_t>(jobSkills.size(), UINT8_MAX)))
            skills.push_back(static_cast<std::uint32_t>(row.skillIdx));
        mPlayer.Experience().SetJob(reward->mChangeJob, skills.data(), static_cast<std::uint8_t>(skills.size()));
    }
    // The reward's title is stored with the reward: it is owned now and the character is told.
    if (reward->mTitle != 0 && mPlayer.Titles().CbTitleSelect(reward->mTitle))
        mPlayer.Titles().CbTitleInsert(reward->mTitle);
    if (reward->mMapChangePos != 0)
    {
        cWorldServices* game = WorldServices();
        // The tutorial server has its own way to move a player. Without the world services the
        // ordinary quest move is used.
        const bool tutorial = game != nullptr && game->GetServerType() == _E_ST_ID_TUTORIAL_;
        if (tutorial ? !mPlayer.MapChange().MapChangeByTutorial(reward->mMapChangePos)
                     : !mPlayer.MapChange().QuestMapChange(reward->mMapChangePos))
            cServerLog::WriteLog(tutorial ? "Error(%d,%d): SendDefaultReward MapChangeByTutorial MapChange"
                                          : "Error(%d,%d): SendDefaultReward MapChange",
                                 mPlayer.GetObjectId(), reward->mMapChangePos);
    }
    return true;
}

// Lays one effect on the character, who is both its source and its target. An endless effect goes
// in as a switch, one with a duration as a normal influence. The three texts are formats that must
// each take exactly one %d, the object id; the first also serves when the influence port is
// absent.
bool cQuestFlow::Lay(std::uint32_t influenceIdx, const char* missing, const char* refused, const char* refusedSwitch)
{
    const cSkillScript* skills = SKILLSCRIPT;
    const sInfluenceInfo* info = skills != nullptr ? skills->GetSkillInfo(influenceIdx) : nullptr;
    cInfluencePort* port = INFLUENCEPORT;
    if (info == nullptr || port == nullptr)
    {
        cServerLog::WriteLog(missing, mPlayer.GetObjectId());
        return false;
    }
    const ObjectKey self = mPlayer.GetObjectKey();
    if (InfluenceDuration(*info) == INFLUENCE_ENDLESS)
    {
        if (port->Influences().AddInfSwitch(self, self, influenceIdx, 0, 1) != 0)
            return true;
        cServerLog::WriteLog(refusedSwitch, mPlayer.GetObjectId());
        return false;
    }
    if (port->Influences().AddInfluence(self, self, influenceIdx, 0, 1))
        return true;
    cServerLog::WriteLog(refused, mPlayer.GetObjectId());
    return false;
}

// False means only that he is dead and gets no buff. An index of 0 is passed over, and a buff that
// Lay could not place is logged there but still answered with true.
bool cQuestFlow::SendRewardBuff(std::uint32_t influenceIdx)
{
    if (mPlayer.GetStateDie())
        return false;
    if (influenceIdx != 0)
        Lay(influenceIdx, "Error(%d): SendRewardBuff mpSkillManager->GetInfluenceInfo",
            "Error(%d): SendRewardBuff mpSkillManager->AddInfluence",
            "Error(%d): SendRewardBuff mpSkillManager->AddInfSwitch");
    return true;
}

// Lays the effects of the quest's limit record, then moves him, then places its monsters. A step
// that fails ends the run, and what was already laid stays. With noMove only the move is skipped;
// the monsters are still placed.
bool cQuestFlow::SendLimitPenalty(std::uint32_t questIdx, bool noMove)
{
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST SendLimitPenalty() - failed to search questIdx", questIdx);
        return false;
    }
    const sQuestLimit* limit = define->mLimit.get();
    if (limit == nullptr)
        return true;
    const cSkillScript* skills = SKILLSCRIPT;
    for (std::uint8_t i = 0; i < limit->mBuffs.mCount; ++i)
    {
        // A buff without its effect record is passed over; a refused one stops the effects.
        if (skills == nullptr || skills->GetSkillInfo(limit->mBuffs.mValues[i]) == nullptr)
        {
            cServerLog::WriteLog("Error(%d): QUEST LIMIT PENALTY mpSkillManager->GetInfluenceInfo", questIdx);
            continue;
        }
        if (!Lay(limit->mBuffs.mValues[i], "Error(%d): QUEST LIMIT PENALTY mpSkillManager->GetInfluenceInfo",
                 "Error(%d): QUEST LIMIT PENALTY mpSkillManager->AddInfluence",
                 "Error(%d): QUEST LIMIT PENALTY mpSkillManager->AddInfSwitch"))
            return false;
    }
    // Unlike the buffs above, a debuff without its effect record is not passed over: Lay fails on
    // it and the rest is given up.
    for (std::uint8_t i = 0; i < limit->mDebuffs.mCount; ++i)
        if (!Lay(limit->mDebuffs.mValues[i], "Error(%d): QUEST LIMIT PENALTY mpSkillManager->GetInfluenceInfo debuff",
                 "Error(%d): QUEST LIMIT PENALTY mpSkillManager->AddInfluence debuff",
                 "Error(%d): QUEST LIMIT PENALTY mpSkillManager->AddInfSwitch debuff"))
            return false;
    if (!noMove && limit->mMapChangePos != 0 && !mPlayer.MapChange().QuestMapChange(limit->mMapChangePos))
    {
        cServerLog::WriteLog("Error(%d,%d): QUEST LIMIT PENALTY MapChange", questIdx, limit->mMapChangePos);
        return false;
    }
    const std::uint32_t monster = limit->mMonster[0];
    const std::uint32_t count = limit->mMonster[1];
    cAIManager* ai = AIMANAGER;
    cQuestManager* manager = QUESTMANAGER;
    // No monster named, a count of 0 or an absent manager is not a failure: the effects and the
    // move are already done.
    if (monster == 0 || count == 0 || ai == nullptr || manager == nullptr)
        return true;
    // Each monster appears at the player's own position, with its time multiplied by 1000, so 60
    // becomes 60000. An id of 0 means that none was placed and is skipped. The others are entered
    // under player and quest, which is how SendEndPenalty finds them again.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t id = ai->QuestAddMonster(mPlayer.GetMapIndex(), mPlayer.GetX(), mPlayer.GetY(), monster,
                                                     limit->mMonsterTime * 1000);
        if (id != 0 && !manager->AddQuestMonster(mPlayer.GetObjectId(), questIdx, id))
        {
            cServerLog::WriteLog("Error(%d,%d,%d): QUEST LIMIT PENALTY AddQuestMonster", questIdx, monster, id);
            return false;
        }
    }
    return true;
}

// Clears up after a completed quest: switches off the effects listed in its end record and kills
// the monsters that SendLimitPenalty entered for this player and quest. The effects are those of
// the end record, not of the limit record, so the data must name there what is to be lifted.
bool cQuestFlow::SendEndPenalty(std::uint32_t questIdx)
{
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST SendEndPenalty() - failed to search questIdx", questIdx);
        return false;
    }
    cInfluencePort* port = INFLUENCEPORT;
    if (define->mEnd && port != nullptr)
    {
        for (std::uint8_t i = 0; i < define->mEnd->mBuffs.mCount; ++i)
            port->Influences().InfluenceOff(mPlayer.GetObjectId(), define->mEnd->mBuffs.mValues[i]);
        for (std::uint8_t i = 0; i < define->mEnd->mDebuffs.mCount; ++i)
            port->Influences().InfluenceOff(mPlayer.GetObjectId(), define->mEnd->mDebuffs.mValues[i]);
    }
    cQuestManager* manager = QUESTMANAGER;
    cObjectManager* objects = OBJECTMANAGER;
    // The same two fields that made SendLimitPenalty place monsters decide whether there are any
    // to look for. The ids are fetched from the manager even when no object manager is there to
    // kill them.
    if (define->mLimit && define->mLimit->mMonster[0] != 0 && define->mLimit->mMonster[1] != 0 && manager != nullptr)
        for (const std::uint32_t id : manager->DelQuestMonster(mPlayer.GetObjectId(), questIdx))
            if (objects != nullptr)
                objects->KillMonster(id);
    return true;
}

// Lays the effects for a failed quest. The results of Lay are not looked at, so one refused effect
// does not keep the others away, in contrast to SendLimitPenalty. False is returned only for an
// unknown quest.
bool cQuestFlow::SendFailPenalty(std::uint32_t questIdx)
{
    const sQuestDefine* define = QuestDefineOf(questIdx);
    if (define == nullptr)
    {
        cServerLog::WriteLog("Error(%d): QUEST SendFailPenalty() - failed to search questIdx", questIdx);
        return false;
    }
    if (!define->mFail)
        return true;
    for (std::uint8_t i = 0; i < define->mFail->mBuffs.mCount; ++i)
        Lay(define->mFail->mBuffs.mValues[i], "Error(%d): QUEST FAIL PENALTY mpSkillManager->GetInfluenceInfo",
            "Error(%d): QUEST FAIL PENALTY mpSkillManager->AddInfluence",
            "Error(%d): QUEST FAIL PENALTY mpSkillManager->AddInfSwitch");
    for (std::uint8_t i = 0; i < define->mFail->mDebuffs.mCount; ++i)
        Lay(define->mFail->mDebuffs.mValues[i], "Error(%d): QUEST FAIL PENALTY mpSkillManager->GetInfluenceInfo debuff",
            "Error(%d): QUEST FAIL PENALTY mpSkillManager->AddInfluence debuff",
            "Error(%d): QUEST FAIL PENALTY mpSkillManager->AddInfSwitch debuff");
    return true;
}

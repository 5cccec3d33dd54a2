#pragma once
// A character's quest flow: the load of its quests, the lists it is sent, taking a quest at an NPC or by an item,
// giving one up, completing and rewarding one, the periodic save, and the effects quests lay on the character.
// Built over the character for each request and answer; what is in flight lives in the session's quest bits (one
// per request, which also hold the character's save) and the ledger's pending slots, so that the answers of two
// quest requests in flight together never take each other's mark. Every bag change is written through the item
// ledger and stands only once the database's answer names the records as stored; a failed answer puts it back.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/data/QuestRecords.h"
#include "GameSrv/db/QuestRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/protocol/QuestProtocol.h"
#include "GameSrv/services/ResultFault.h"

class cPlayer;
struct sQuestCandidate;
struct sQuestDefine;

// How often the quests in progress are saved.
inline constexpr std::uint32_t QUEST_SAVE_MS = 300'000;

// What a character brings to the quest conditions, gathered in one place.
sQuestCandidate QuestCandidateOf(cPlayer& player);

// What an answer came to: applied with the bag records as stored, or a fault that closes the connection (the bag
// put back first).
struct QuestItemsAnswer
{
    bool applied = false;
    PlayerResult fault;
    std::vector<TB_INVENTORY> records; // count 0: the record went
    std::vector<bool> added;           // a new record
};

// The item rows an answer carries, bounded by the record's room: a count from the database beyond it is not read.
template <class Record>
std::span<const TB_INVENTORY> HeldRows(const Record& record)
{
    return {record.items, std::min<std::size_t>(record.itemCount, std::size(record.items))};
}
// The quest's definition, or none.
const sQuestDefine* QuestDefineOf(std::uint32_t questIdx);
// A quest log record of the kind (0 taken, 2 given up, 3 completed, 4 rewarded, 7 removed).
void WriteQuestLog(std::uint8_t kind, std::uint32_t characterIdx, std::uint32_t questIdx, const char* text);
// A quest's money the database moved: the purse follows, the character is told and the money log written; false
// when the purse cannot take it.
bool SettleQuestMoney(cPlayer& player, std::int32_t amount, const char* logText);
// The quest log's text of a failed answer: the request's code with the slot's state and progress (none: 0).
std::string QuestFailText(const char* code, const QuestProgressRow* slot);
// NM_ITEM 85 or 86 with the answered records, each logged with the reason (a record gone as removed).
void SendQuestItems(cPlayer& player, std::uint8_t protocol, const QuestItemsAnswer& answer, const char* reason);

class cQuestFlow
{
public:
    explicit cQuestFlow(cPlayer& player) : mPlayer(player) {}

    // ======== Load and lists ========
    // The stored quests into the slots; the row keys of stale quests (unknown, a tutorial quest off the tutorial
    // server, failing the quest check) come back for removal. Timed quests start counting at `now`.
    std::vector<std::int32_t> LoadSlots(std::span<const QuestProgressRow> rows, bool tutorialServer, std::uint32_t now);
    // NM_QUEST 0: every slot in use.
    void SendQuestList(std::uint32_t now);
    // NM_QUEST 8 (always) and 10 (when not empty): the quests the NPCs of his map offer him.
    void SendNewQuestList();
    // NM_QUEST 9 and 11: the event quests of a trigger class offered on his map (another class sends nothing).
    void SendEventQuestList(std::uint8_t kind);
    // The quests in progress saved: false when there were none or the post did not go.
    bool SaveQuestUpdate(cSQLPort& posts, std::uint32_t now);

    // ======== Taking ========
    // 0 when he may take the quest (the NPC's offer checked unless by item), else the refusal.
    std::uint32_t CanAddQuest(bool byItem, std::uint32_t questIdx, std::uint32_t npcId);
    // The quest of the item in the bag slot (the item starts a quest), or the refusal as a negative.
    std::int64_t QuestOfItem(std::uint16_t slot);
    // Posts the taking (by item: one unit of the slot's item used up): 0, or the refusal.
    std::uint32_t SaveQuestInsert(cSQLPort& posts, std::uint32_t questIdx, bool byItem, std::uint16_t itemSlot);
    // The answer: the records as stored, the slot filled and the reply sent (NM_NPC 16 or NM_QUEST 7), the start
    // effects laid and the cost paid.
    QuestItemsAnswer Inserted(const sQuestInsertRecord& record, std::uint32_t requestResult, bool byItem,
                              std::uint32_t now);

    // ======== Giving up ========
    eQuestDeleteResult SaveQuestDelete(cSQLPort& posts, std::uint32_t slot, std::uint32_t questIdx, bool automatic);
    QuestItemsAnswer Deleted(const sQuestDeleteRecord& record, std::uint32_t requestResult, bool automatic);

    // ======== Completion and reward ========
    eQuestCompleteResult SaveQuestComplete(cSQLPort& posts, std::uint32_t slot, std::uint32_t questIdx,
                                           std::uint32_t now);
    QuestItemsAnswer Completed(const sQuestCompleteRecord& record, std::uint32_t requestResult);
    eQuestRewardResult SaveQuestReward(cSQLPort& posts, std::uint32_t slot, std::uint32_t questIdx,
                                       std::span<const QuestRewardChoice> choices);
    QuestItemsAnswer Rewarded(const sQuestRewardRecord& record, std::span<const QuestSkillRow> skills,
                              std::uint32_t requestResult);

    // ======== Effects ========
    // The start effects of a quest taken: buffs, debuffs, the move, the quest monsters.
    bool SendLimitPenalty(std::uint32_t questIdx, bool noMove);
    // The end effects of a quest completed or given up: its influences ended, its monsters gone.
    bool SendEndPenalty(std::uint32_t questIdx);
    // The fail effects of a quest given up.
    bool SendFailPenalty(std::uint32_t questIdx);
    // The fixed reward: skill points, experience, SXP, buffs, a job, a title, a move.
    bool SendDefaultReward(std::uint32_t questIdx, std::span<const QuestSkillRow> jobSkills);
    bool SendRewardBuff(std::uint32_t influenceIdx);

private:
    // The offers of one NPC's quests into the two lists (30 and 32).
    void Offer(const std::vector<std::uint32_t>& quests, const sQuestCandidate& who, std::vector<std::uint32_t>& open,
               std::vector<std::uint32_t>& low);
    void SendOffers(std::uint8_t protocol, const std::vector<std::uint32_t>& quests);
    // The bag records a request named, back to what they held; the answer's fault.
    QuestItemsAnswer Fail(std::span<const TB_INVENTORY> rows, const ResultFault& fault);
    // The answered rows written into their pending slots; a row that does not match faults.
    QuestItemsAnswer ApplyRows(std::span<const TB_INVENTORY> rows);
    // Units of the items taken from bag slots 33 to 157 in slot order, each touched record's image with its loss.
    bool TakeUnits(std::uint32_t itemId, std::int32_t units, std::vector<TB_INVENTORY>& images);
    // An influence laid on the character as a switch (endless) or a timed one; false when refused.
    bool Lay(std::uint32_t influenceIdx, const char* missing, const char* refused, const char* refusedSwitch);
    void SendReply(std::uint8_t category, std::uint8_t protocol, std::uint32_t result);

    cPlayer& mPlayer;
};

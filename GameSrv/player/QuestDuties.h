#pragma once
// The duties of a character's quests, counted in the slots of his quest component: kills, held items, skill uses,
// items worked on the tutorial map and match results, each change told to him (NM_QUEST 1). Also the quest items he
// is handed (stored through the item ledger, answered by 0x2071) and the checks the quest drops, the gathering points
// and the hand-in read. Holds nothing of its own: it is made over the player where needed.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "GameSrv/data/QuestDrop.h"
#include "GameSrv/data/QuestRecords.h"
#include "GameSrv/player/ItemPick.h"
#include "GameSrv/protocol/QuestDutyProtocol.h"

class cPlayer;
class cSQLPort;

// Where a quest's drops come from (a kill or a gathering point): its entries for a quest, whether an entry's rate
// lets it drop now, and the texts of what went wrong.
struct QuestDropSource
{
    std::function<const std::vector<DropQ>*(std::uint32_t questIdx)> entries;
    std::function<bool(std::uint32_t rate)> rolled;
    const char* missingQuest; // %d the quest
    const char* notHanded;    // %d the item
};

class cQuestDuties
{
public:
    explicit cQuestDuties(cPlayer& player) : mPlayer(player) {}

    // A kill of a monster of that index credited to the character, by himself or by the party member `killer`,
    // with whom his quest's conditions must be shared.
    void UpdateDuty(std::uint32_t monsterIdx, cPlayer& killer);
    // A skill of his hit a target of that class index: duties naming the class, or with extra 1 any class below 99.
    void UpdateDutyActiveSkill(std::uint32_t skillIdx, std::uint32_t targetClass);
    // An enhancement (QUEST_DUTY_ENHANCE) or a card put into an item (QUEST_DUTY_PUTCARD) succeeded: counted only
    // while he is on the tutorial map.
    void UpdateDutyTutorialWork(eQuestDutyKind kind);
    // He took part in a death match of that kind and won or lost it.
    void UpdateDutyPVP(std::uint32_t matchKind, bool won);
    // The item duties set anew from the units worn and in the bag, up to each duty's count.
    void UpdateDutyItem();

    // Quest items into the bag (the special bag for its items), onto his stacks first, stored through the ledger
    // by 0x2071; units without room are logged and left out. False for an unknown item or no units.
    bool ItemGetQuest(std::uint32_t itemIdx, std::uint16_t count, cSQLPort& posts);
    // 0x2071's answer: the stacks as stored, or a fault (the bag put back) that closes the connection.
    ItemGetAnswer CbItemGetQuest(const sItemGetRecord& record, std::uint32_t requestResult);
    // The quest items of a kill or a gathering point for each of his quests that still wants them.
    void TakeQuestDrops(const QuestDropSource& source, cSQLPort& posts);

    // How many more units of the item the quest in the slot needs (0 when none, or the duty is full).
    std::uint32_t GetDropItemCount(std::uint32_t slot, std::uint32_t itemIdx) const;
    // The quest's start record names items he must wear; true without one.
    bool IsEquipQuestItem(std::uint32_t questIdx) const;
    // The quest's item duties are complete, or it is not his to count (a gathering point for it refuses him).
    bool IsCompleteGathering(std::uint32_t questIdx) const;
    // How many of the (item, count) pairs the bag and the special bag cover.
    std::uint32_t CountItemsHave(std::span<const sQuestItem> pairs) const;

private:
    // The walk of the counting by one: the first duty `match` takes of each quest in progress whose conditions he
    // meets (shared with `partner`) gains one unless full. `missingQuest` is logged for a quest without a define.
    void CountByOne(const char* missingQuest, bool logNoDuty, cPlayer& partner,
                    const std::function<bool(const sQuestDutyEntry&)>& match);
    bool SharesConditions(std::uint32_t questIdx, cPlayer& partner) const;
    // NM_QUEST 1 with the entries, if any.
    void SendProgress(const std::vector<QuestProgressEntry>& entries) const;

    cPlayer& mPlayer;
};

#pragma once
// A character's quests: the twenty slots in use (kept at the front), the quests and groups it ended, and those it may
// not take again before their time.
#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "GameSrv/db/QuestRecords.h"

class cPlayer;

class cPlayerQuests
{
public:
    explicit cPlayerQuests(cPlayer& player) : mPlayer(&player) {}
    // A new character: no slots, nothing ended or waiting.
    void Reset();

    // ======== Slots ========
    const QuestProgressRow& Slot(std::uint32_t slot) const { return mSlots[slot]; }
    QuestProgressRow& Slot(std::uint32_t slot) { return mSlots[slot]; }
    // The slot holding the quest, -1 for none.
    int FindQuestSlot(std::uint32_t questIdx) const;
    // Also a slot whose quest shares the given quest's group (group 0 is none).
    int FindQuestSlotOrGroup(std::uint32_t questIdx) const;
    // The first empty slot, -1 when all twenty are in use.
    int FindFreeQuestSlot() const;
    // The slot's stored row when it holds the quest, else -1.
    std::int64_t GetQuestSlotId(std::uint32_t slot, std::uint32_t questIdx) const;
    // Empties the slot and moves the later ones down; a slot beyond the twenty is logged.
    void DeleteQuest(std::uint32_t slot);
    // The slots in use, all at the front.
    std::uint32_t CountSlots() const;

    // ======== Ended and waiting quests ========
    // The quest ended, or with `withGroup` its group did.
    bool IsEndQuest(std::uint32_t questIdx, bool withGroup) const;
    // True when the quest may be taken again; a passed wait is forgotten.
    bool IsQuestCoolTimeOver(std::uint32_t questIdx);
    void ClearEndQuests();
    // Files an ended quest and its group; false for an unknown quest or one filed already.
    bool CbQuestEndListSelect(std::uint32_t questIdx);
    void ClearValidQuests();
    // Files when the quest may be taken again; nothing for an unknown quest or a zero time.
    // False for a quest waiting already.
    bool CbQuestValidListSelect(std::uint32_t questIdx, const TIMESTAMP_STRUCT& validUntil);

private:
    cPlayer* mPlayer;
    std::array<QuestProgressRow, QUEST_SLOTS> mSlots{};
    std::set<std::uint32_t> mEnded;
    std::set<std::uint32_t> mEndedGroups;
    std::map<std::uint32_t, TIMESTAMP_STRUCT> mValidQuestMap;
};

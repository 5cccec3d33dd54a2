// A character's quest slots and its ended and waiting quests.
#include "GameSrv/player/PlayerQuests.h"

#include <algorithm>

#include "GameSrv/data/QuestManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/ServerLog.h"
#include "common/Timer.h"

namespace
{
// Keeps a character's quests packed at the front of a fixed slot array, beside the sets of ended
// quests and groups and a map of quests still waiting for their time. Lookups by quest stop at the
// first slot whose questKey is 0, so they depend on DeleteQuest closing the gap it makes. Slots
// hold no group: it is read from the quest manager's definitions, so without the manager group
// matches fail and no ended or waiting quest is filed.
const sQuestDefine* FindQuest(std::uint32_t questIdx)
{
    const cQuestManager* quests = QUESTMANAGER;
    return quests != nullptr ? quests->GetQuestDefine(questIdx) : nullptr;
}

// Group 0 also comes back for an unknown quest or a missing manager. Callers test for a nonzero
// group before comparing, or two quests without a group would match each other.
std::uint32_t GroupOf(std::uint32_t questIdx)
{
    const sQuestDefine* define = FindQuest(questIdx);
    return define != nullptr ? define->mGroup : 0;
}
} // namespace

void cPlayerQuests::Reset()
{
    mSlots = {};
    ClearEndQuests();
    ClearValidQuests();
}

int cPlayerQuests::FindQuestSlot(std::uint32_t questIdx) const
{
    for (std::uint32_t i = 0; i < QUEST_SLOTS && mSlots[i].questKey != 0; ++i)
    {
        if (static_cast<std::uint32_t>(mSlots[i].questIdx) == questIdx)
            return static_cast<int>(i);
    }
    return -1;
}

int cPlayerQuests::FindQuestSlotOrGroup(std::uint32_t questIdx) const
{
    const std::uint32_t group = GroupOf(questIdx);
    for (std::uint32_t i = 0; i < QUEST_SLOTS && mSlots[i].questKey != 0; ++i)
    {
        const auto held = static_cast<std::uint32_t>(mSlots[i].questIdx);
        if (held == questIdx || (group != 0 && GroupOf(held) == group))
            return static_cast<int>(i);
    }
    return -1;
}

int cPlayerQuests::FindFreeQuestSlot() const
{
    for (std::uint32_t i = 0; i < QUEST_SLOTS; ++i)
    {
        // Key and index must both be 0, so a slot that has an index but no key yet is not handed
        // out as free.
        if (mSlots[i].questKey == 0 && mSlots[i].questIdx == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::int64_t cPlayerQuests::GetQuestSlotId(std::uint32_t slot, std::uint32_t questIdx) const
{
    if (slot >= QUEST_SLOTS || mSlots[slot].questKey == 0 ||
        static_cast<std::uint32_t>(mSlots[slot].questIdx) != questIdx)
        return -1;
    return mSlots[slot].questKey;
}

void cPlayerQuests::DeleteQuest(std::uint32_t slot)
{
    if (slot >= QUEST_SLOTS)
    {
        cServerLog::WriteLog("Error(%d,%d): QUEST DeleteQuest() ", mPlayer->GetCharacterIdx(), slot);
        return;
    }
    // Deleting slot 1 of A, B, C moves C into slot 1, so a slot number noted earlier for a later
    // quest is then one too high. The last slot is cleared because the move leaves its old content
    // behind.
    std::move(mSlots.begin() + slot + 1, mSlots.end(), mSlots.begin() + slot);
    mSlots.back() = {};
}

std::uint32_t cPlayerQuests::CountSlots() const
{
    std::uint32_t used = 0;
    while (used < QUEST_SLOTS && mSlots[used].questKey != 0)
        ++used;
    return used;
}

bool cPlayerQuests::IsEndQuest(std::uint32_t questIdx, bool withGroup) const
{
    if (mEnded.count(questIdx) != 0)
        return true;
    const std::uint32_t group = withGroup ? GroupOf(questIdx) : 0;
    return group != 0 && mEndedGroups.count(group) != 0;
}

bool cPlayerQuests::IsQuestCoolTimeOver(std::uint32_t questIdx)
{
    const auto it = mValidQuestMap.find(questIdx);
    if (it == mValidQuestMap.end())
        return true;
    if (TIMER->DiffRealTime(it->second) > 0)
        return false;
    // The entry must go before a new time can be filed, since CbQuestValidListSelect keeps an
    // existing one.
    mValidQuestMap.erase(it);
    return true;
}

void cPlayerQuests::ClearEndQuests()
{
    mEnded.clear();
    mEndedGroups.clear();
}

bool cPlayerQuests::CbQuestEndListSelect(std::uint32_t questIdx)
{
    const sQuestDefine* define = FindQuest(questIdx);
    // The definition is tested first, so an unknown quest never enters mEnded.
    if (define == nullptr || !mEnded.insert(questIdx).second)
        return false;
    if (define->mGroup != 0)
        mEndedGroups.insert(define->mGroup);
    return true;
}

void cPlayerQuests::ClearValidQuests()
{
    mValidQuestMap.clear();
}

bool cPlayerQuests::CbQuestValidListSelect(std::uint32_t questIdx, const TIMESTAMP_STRUCT& validUntil)
{
    // The quest files give no quest a no-cool-down mark: every rewarded quest waits for the time it came with.
    const sQuestDefine* define = FindQuest(questIdx);
    if (define == nullptr || validUntil.year == 0)
        return true;
    return mValidQuestMap.try_emplace(questIdx, validUntil).second;
}

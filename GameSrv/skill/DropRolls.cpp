// A kill's item rolls: the monster's own records and those of its level, each picking item groups by weight and
// an item of the group by the group's own draw, held back by the drop windows.
#include <cstdlib>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/DropScript.h"
#include "GameSrv/skill/Drop.h"
#include "GameSrv/skill/DropShares.h"
#include "GameSrv/skill/DropWorld.h"
#include "GameSrv/services/ServerLog.h"

void cDrop::RollMonsterItems(std::uint32_t monsterIdx, std::uint8_t level, float factor, std::uint32_t bonus)
{
    // The monster record carries no drop level type of its own: level type 0 serves every monster.
    DropMonsterClass(monsterIdx, factor, bonus);
    DropMonsterLevelType(level, 0, factor, bonus);
}

// Scales the table's next value to a whole number: 0.25 gives 250000, and a missing table gives 0.
// The record and group rolls take it modulo 1,000,000 plus 1, so they start at 1 and a chance of 0
// cannot match.
std::uint32_t cDrop::MillionDraw() const
{
    cRandomTable* random = RANDOMTABLE;
    return static_cast<std::uint32_t>((random ? random->Next() : 0.0) * DROP_RANDOM_MAX);
}

void cDrop::DropMonsterClass(std::uint32_t monsterIdx, float factor, std::uint32_t bonus)
{
    const std::vector<DropClass>* classes = mDropScript->GetMonsterClasses(static_cast<std::int32_t>(monsterIdx));
    if (!classes)
    {
        cServerLog::WriteLog("cDrop::DropMonsterClass pClass[%d] == NULL", monsterIdx);
        return;
    }
    for (const DropClass& rolls : *classes)
        RollRecord(rolls, rolls.mChanceA + rolls.mChanceB, factor, bonus);
}

void cDrop::DropMonsterLevelType(std::uint8_t level, std::uint8_t levelType, float factor, std::uint32_t bonus)
{
    const std::vector<const DropLevelType*>* records = mDropScript->GetDropWorld(level, levelType);
    if (!records)
    {
        cServerLog::WriteLog("cDrop::DropMonsterLevelType pLevelType[%d,%d] == NULL", level, levelType);
        return;
    }
    const bool field = ServerKind() == SERVER_KIND_FIELD;
    for (const DropLevelType* record : *records)
    {
        // Filter 1 keeps a record to field servers and filter 2 to the other kinds; with another
        // value the record applies on both.
        if ((record->mServerFilter == 1 && !field) || (record->mServerFilter == 2 && field))
            continue;
        // Widened before the addition, so two large chances cannot wrap around and slip under the
        // limit below.
        std::uint64_t chanceSum = static_cast<std::uint64_t>(record->mChanceA) + record->mChanceB;
        if (chanceSum > DROP_RANDOM_MAX)
        {
            cServerLog::WriteLog("cDrop::DropMonsterLevelType dropAddRate[%d,%d,%llu] > RANDOM_MAX", level,
                                   levelType, static_cast<unsigned long long>(chanceSum));
            chanceSum = DROP_RANDOM_MAX;
        }
        RollRecord(*record, static_cast<std::uint32_t>(chanceSum), factor, bonus);
    }
}

void cDrop::RollRecord(const DropRolls& rolls, std::uint32_t chanceSum, float factor, std::uint32_t bonus)
{
    std::uint32_t count = 1;
    if (chanceSum != 0)
    {
        // One draw decides between the two extra-roll chances. With chance A 200000 and a sum of
        // 500000, a draw of 150000 gives mExtraRollsA + 1 rolls, 400000 gives mExtraRollsB + 1,
        // and 700000 leaves the single roll.
        const std::uint32_t r = (MillionDraw() % DROP_RANDOM_MAX + 1);
        if (r <= rolls.mChanceA)
            count = rolls.mExtraRollsA + 1u;
        else if (r <= chanceSum)
            count = rolls.mExtraRollsB + 1u;
    }
    // The picks are remembered for one record, across its normal and bonus rolls, so another
    // record may drop the same row again.
    mPicked.clear();
    bool picked = false;
    // RollGroups stands left of the || so that it runs on each roll; the other way round, the
    // first success would skip the remaining rolls.
    for (std::uint32_t roll = 0; roll < count; ++roll)
        picked = RollGroups(rolls, factor) || picked;
    if (!picked)
    {
        // Bonus rolls when the record gave nothing; whatever they pick drops too.
        const std::uint32_t bonusRolls = bonus / 100 + (bonus % 100 > static_cast<std::uint32_t>(std::rand() % 100));
        // A bonus of 250 gives two sure rolls and a third when rand() % 100 is below 50.
        for (std::uint32_t roll = 0; roll < bonusRolls; ++roll)
            RollGroups(rolls, factor);
    }
    mPicked.clear();
}

bool cDrop::RollGroups(const DropRolls& rolls, float factor)
{
    const std::uint32_t r = (MillionDraw() % DROP_RANDOM_MAX + 1);
    std::uint64_t running = 0;
    for (const DropItemGroup& group : rolls.mGroups)
    {
        // Weights add up until they reach the draw: with groups of 300000 and 200000, a draw of
        // 400000 passes the first and picks the second at 500000. A draw above the full sum picks
        // nothing.
        running += static_cast<std::uint32_t>(group.mWeight);
        if (running < r)
            continue;
        if (const DropItemList* list = mDropScript->GetMonsterItemList(group.mGroupIdx))
            return DropItemSelect(list, factor);
        // The sum already covers the draw, so after a missing list the next group that has one is
        // used.
        cServerLog::WriteLog("cDrop::DropMonsterClass pItemList[%d] == NULL", group.mGroupIdx);
    }
    return false;
}

bool cDrop::DropItemSelect(const DropItemList* list, float factor)
{
    if (!list)
    {
        cServerLog::WriteLog("cDrop::DropItemSelect pDropItemList == NULL");
        return false;
    }
    cRandomTable* random = RANDOMTABLE;
    double value = 0.0;
    auto cursor = mGroupCursors.find(list->mGroupIdx);
    if (cursor != mGroupCursors.end())
        value = random ? random->NextMillion(cursor->second) : 0.0;
    else
    {
        cServerLog::WriteLog("cDrop::DropMonItemSelect f == e [%d]", list->mGroupIdx);
        value = random ? random->Next() : 0.0;
    }
    const std::uint32_t r = static_cast<std::uint32_t>(value * DROP_RANDOM_MAX) + 1;
    std::uint32_t running = 0;
    const DropItem* pick = nullptr;
    for (const DropItem& item : list->mItems)
    {
        // Each weight is scaled and cut to a whole number before it is added: 1500 at factor 1.5
        // adds 2250.
        running += static_cast<std::uint32_t>(static_cast<float>(static_cast<std::uint32_t>(item.mWeight)) * factor);
        // The window check has to come before the comparison because it may change the sum. It
        // scales everything added so far, not just this item's weight: a sum of 15000 with a
        // window factor of 0.5 becomes 7500, and the next item adds to that. A refused item leaves
        // its weight in the sum, which favours the items after it.
        if (!SelectDropItemKind(static_cast<std::uint32_t>(item.mItemIdx), running) || running < r)
            continue;
        if (item.mItemIdx == 0)
        {
            cServerLog::WriteLog("cDrop::DropMonItemSelect pItem->mItemIdx == 0");
            continue;
        }
        pick = &item;
        break;
    }
    if (!pick)
        return false;
    const auto itemIdx = static_cast<std::uint32_t>(pick->mItemIdx);
    if (pick->mItemCount == 0)
    {
        cServerLog::WriteLog("cDrop::DropMonsterClass pItem->mItemCount[%d,%d,%d] == 0", list->mGroupIdx,
                               pick->mItemIdx, 0);
        return false;
    }
    // Repeats are known by the row's address, so the same item in another row is a separate pick.
    // The test comes before the window check, so a repeat cannot use up or move a window.
    if (mPicked.contains(pick))
    {
        mHeldBack[itemIdx] += pick->mItemCount;
        return false;
    }
    if (!DropMonItemSelect(itemIdx, pick->mItemCount))
        return false;
    // Recorded only once the window has agreed; a refused row can be tried again by a later roll
    // of the record.
    mPicked.insert(pick);
    mDropItemCntMap[itemIdx] += pick->mItemCount;
    return true;
}

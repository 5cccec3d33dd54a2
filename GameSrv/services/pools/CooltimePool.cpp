/*
 * Keeps a character's item cool times as records with an end in calendar seconds. Using an item
 * goes through SetGroupCoolTime, which looks up the item's ability and group and writes one record
 * per affected item through SetCooltime. IsCoolTime later compares the end with the caller's clock
 * and drops the record once it has passed, so no timer is needed. The caller passes `now` each
 * time and should take it from the same clock.
 */
#include "GameSrv/services/pools/CooltimePool.h"

#include <algorithm>

#include "GameSrv/services/CalendarTime.h"
#include "GameSrv/data/ItemManager.h"

namespace
{
// The difference is signed, so an end already passed gives a negative number rather than a huge
// one.
std::int64_t SecondsLeft(const CooltimeRecord* record, std::time_t now)
{
    return record->endTime - static_cast<std::int64_t>(now);
}
} // namespace

CooltimeRecord* cCooltimePool::Add(NodeSet& owner, std::uint32_t key)
{
    return AddKey(owner, key);
}

CooltimeRecord* cCooltimePool::Find(NodeSet& owner, std::uint32_t key)
{
    return FindKey(owner, key);
}

bool cCooltimePool::SetCooltime(CooltimeRecord* record, std::uint32_t duration, std::uint32_t value,
                                std::time_t now)
{
    // Whole seconds only: 1500 ms counts as 1 second.
    std::time_t end = CalendarTimeAfter(now, duration / 1000);
    if (end == -1)
        return false;
    record->duration = duration;
    record->value = value;
    record->endTime = end;
    return true;
}

bool cCooltimePool::IsCoolTime(NodeSet& owner, std::uint32_t key, std::time_t now)
{
    CooltimeRecord* record = Find(owner, key);
    if (record == nullptr)
        return false;
    // At the exact end second 0 is left, which already counts as over. The removal below makes
    // pointers to the record stale.
    if (SecondsLeft(record, now) > 0)
        return true;
    Remove(owner, record);
    return false;
}

void cCooltimePool::SetGroupCoolTime(NodeSet& owner, const TB_INVENTORY& used, std::time_t now)
{
    const cItemManager* items = ITEMMANAGER;
    if (items == nullptr)
        return;
    std::uint32_t itemIdx = static_cast<std::uint32_t>(used.itemIdx);
    const ItemAbilityRow* ability = items->GetItemAbility(itemIdx);
    if (ability == nullptr)
        return;
    // The ability row carries the item's own cool time (ms) and its cool-time group.
    std::uint32_t coolTime = static_cast<std::uint32_t>(ability->mValue22);
    const ItemCooltimeSlot* group = items->GetItemCooltime(itemIdx);
    // An item without a group cools alone under its own index. If it already has a record, Add
    // gives none and the running time stays.
    if (group == nullptr)
    {
        CooltimeRecord* record = Add(owner, itemIdx);
        if (record != nullptr)
            SetCooltime(record, coolTime, ability->mCooltimeIdx, now);
        return;
    }
    for (const ItemCooltimeNode* entry = group->mpHead; entry != nullptr; entry = entry->mpNext)
    {
        // The used item's cool time caps each entry's own: an entry of 60000 ms with a cool time
        // of 10000 ms gets 10000.
        std::uint32_t duration = std::min(entry->mSecond, coolTime);
        CooltimeRecord* record = Find(owner, entry->mFirst);
        if (record != nullptr)
        {
            // A member of the group that still cools for longer than this item keeps its own time.
            if (SecondsLeft(record, now) <= static_cast<std::int64_t>(coolTime / 1000))
                SetCooltime(record, duration, group->mIdx, now);
            continue;
        }
        record = Add(owner, entry->mFirst);
        if (record != nullptr)
            SetCooltime(record, duration, group->mIdx, now);
    }
}

void cCooltimePool::Remove(NodeSet& owner, CooltimeRecord* record)
{
    Erase(owner, record);
}

/*
 * Keeps one record per item with three partial counts and their sum, so a total can be read
 * without walking the inventory. Add and UpdateItemCount both choose the partial count from the
 * slot through one helper and change the sum by the same amount, which keeps the two in step.
 */
#include "GameSrv/services/pools/ItemCountPool.h"

#include "GameSrv/services/GameLog.h"

namespace
{
constexpr std::uint16_t LAST_EQUIP_SLOT = 24;
constexpr std::uint16_t FIRST_BAG_SLOT = 33;
constexpr std::uint16_t LAST_BAG_SLOT = 157;

// Returns a reference so that callers can assign or add in place. Slots 25 to 32 and those from
// 158 up count as other.
std::int32_t& Column(ItemCountRecord* record, std::uint16_t slot)
{
    if (slot <= LAST_EQUIP_SLOT)
        return record->equip;
    if (slot >= FIRST_BAG_SLOT && slot <= LAST_BAG_SLOT)
        return record->bag;
    return record->other;
}
} // namespace

ItemCountRecord* cItemCountPool::Add(NodeSet& owner, std::uint32_t key, std::uint16_t slot, std::int32_t count)
{
    ItemCountRecord* record = Take();
    record->key = key;
    record->equip = 0;
    record->bag = 0;
    record->other = 0;
    Column(record, slot) = count;
    record->sum = count;
    return InsertByKey(owner, record);
}

ItemCountRecord* cItemCountPool::UpdateItemCount(NodeSet& owner, std::uint32_t key, std::uint16_t slot,
                                                 std::int16_t delta)
{
    ItemCountRecord* record = Find(owner, key);
    if (record == nullptr)
        return Add(owner, key, slot, delta);
    Column(record, slot) += delta;
    record->sum += delta;
    if (record->sum > 0)
        return record;
    if (record->sum < 0)
        SendLog("ERROR cItemCountPool::UpdateItemCount:Index(=%d), Bag(=%d), Equip(=%d), Etc(=%d), Sum(=%d)",
                static_cast<int>(key), record->bag, record->equip, record->other, record->sum);
    // Runs after the log, which still reads the record. With 3 units in the bag, a delta of -3
    // brings the sum to 0 and ends here, so a pointer from an earlier Find must not be used
    // afterwards.
    Remove(owner, record);
    return nullptr;
}

void cItemCountPool::Remove(NodeSet& owner, ItemCountRecord* record)
{
    Erase(owner, record);
}

#pragma once
// How many units of each item a character holds, by where they lie: equipment slots 0 to 24, bag slots 33 to
// 157, every other slot; keyed by item index.
#include <cstdint>

#include "GameSrv/services/pools/NodePool.h"

struct ItemCountRecord : PerNode
{
    std::uint32_t key; // item index
    std::int32_t equip;
    std::int32_t bag;
    std::int32_t other;
    std::int32_t sum;
};

class cItemCountPool : public cNodePool<ItemCountRecord>, public cSingleInstance<cItemCountPool>
{
public:
    ItemCountRecord* Find(const NodeSet& owner, std::uint32_t key) const { return FindKey(owner, key); }
    // A new record for the item with `count` units in the column of `slot`; none when the owner has one.
    ItemCountRecord* Add(NodeSet& owner, std::uint32_t key, std::uint16_t slot, std::int32_t count);
    // Adds the delta to the slot's column and the sum; a sum that falls to 0 or below removes the record (below 0
    // is logged) and answers none.
    ItemCountRecord* UpdateItemCount(NodeSet& owner, std::uint32_t key, std::uint16_t slot, std::int16_t delta);
    void Remove(NodeSet& owner, ItemCountRecord* record);
};

#define ITEMCOUNTPOOL cItemCountPool::GetInstance()

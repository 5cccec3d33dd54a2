#pragma once
// Bills of timed items bought outside the game, per character, keyed by the inventory record's idx.
#include <cstdint>

#include "GameSrv/services/pools/NodePool.h"

struct ItemBillRecord : PerNode
{
    std::uint32_t key;       // inventory idx of the item the bill belongs to
    std::uint32_t billIdx;   // database id of the bill
    std::uint8_t kind;       // 1, 3 calendar bill; 2 playing-time bill
    std::uint32_t period;    // seconds until the end, as loaded
    std::uint32_t remaining; // seconds of playing time left
    std::uint8_t state;      // 2 once the player removed the item
    std::int64_t start;      // calendar seconds: when the current clock run began
    std::int64_t expiry;     // calendar seconds
};

class cItemBillPool : public cNodePool<ItemBillRecord>, public cSingleInstance<cItemBillPool>
{
public:
    ItemBillRecord* Find(const NodeSet& owner, std::uint32_t key) const { return FindKey(owner, key); }
    // None when the owner already has a bill for the key.
    ItemBillRecord* Add(NodeSet& owner, std::uint32_t key) { return AddKey(owner, key); }
    // The record is cleared before it goes back.
    void Remove(NodeSet& owner, ItemBillRecord* record) { EraseCleared(owner, record); }
};

#define ITEMBILLPOOL cItemBillPool::GetInstance()

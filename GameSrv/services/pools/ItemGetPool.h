#pragma once
// Items a character has been given and that wait for their database write, per character, keyed by a number the
// caller chooses.
#include <cstdint>

#include "GameSrv/services/pools/NodePool.h"
#include "GameSrv/data/InventoryRecord.h"

struct ItemGetRecord : PerNode
{
    std::uint32_t key;
    TB_INVENTORY item;
};

class cItemGetPool : public cNodePool<ItemGetRecord>, public cSingleInstance<cItemGetPool>
{
public:
    ItemGetRecord* Find(const NodeSet& owner, std::uint32_t key) const { return FindKey(owner, key); }
    ItemGetRecord* Add(NodeSet& owner, std::uint32_t key) { return AddKey(owner, key); }
    // The record is cleared before it goes back.
    void Remove(NodeSet& owner, ItemGetRecord* record) { EraseCleared(owner, record); }
};

#define ITEMGETPOOL cItemGetPool::GetInstance()

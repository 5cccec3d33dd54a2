#pragma once
// Where units of an item go in the bag: the item's stacks topped up first, then new stacks in empty slots (the
// special bag for its items). Shared by the requests that fill the bag (the shop's purchase, items taken).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GameSrv/data/ItemLedger.h"

class cPlayerInventory;
struct ItemDefineRow;

// Up to `count` units, passing over slots already in `changes` (and those the `pending` ledger waits on) and adding
// at most `maxChanges` changes in all: each change holds the slot's record after it (a new stack with idx
// NOT_STORED_YET). The units placed.
std::int32_t PlaceInBag(const cPlayerInventory& inventory, const ItemDefineRow& define, std::int32_t count,
                        std::vector<cItemLedger::SlotContent>& changes, std::size_t maxChanges,
                        const cItemLedger* pending = nullptr);

#pragma once
// The cash box: items bought outside the game, slots 358 to 457. The client asks for it (at most one load every
// 10 s, else it is shown from memory); the load fills the slots in row order without the count table, loads the
// bills of open billed items and refuses the internet-cafe items the character may not hold.
#include <cstdint>
#include <ctime>
#include <span>
#include <vector>

#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/protocol/ItemProtocol.h"

class cPlayerInventory;
class cItemTimers;

// The item request bit of the cash box's load in flight.
inline constexpr std::uint32_t INVENTORY_PENDING_CASH = 1u << 28;
// The least time between two loads.
inline constexpr std::uint64_t CASH_BOX_RELOAD_MS = 10'000;

struct CashBoxLoad
{
    bool cafeMember = false; // the character plays from an internet cafe
    std::time_t now = 0;
};

// Fills the cash box from the load's rows; the rows refused (internet-cafe items the character may not hold) are
// returned for their deletion.
std::vector<TB_INVENTORY> LoadCashBox(cPlayerInventory& inventory, cItemTimers& timers,
                                      std::span<const InventoryCashRow> rows, const CashBoxLoad& load);
// The cash box as the client is shown it (NM_ITEM 97).
std::vector<ItemCashEntry> CashBoxEntries(const cPlayerInventory& inventory);

#pragma once
// A character's item cool times and the bills of its timed items. A cool time keeps an item (and the items of its
// group) from being used again too soon and survives a logout when more than 15 s remain. A bill is either a
// calendar period or an amount of playing time: loaded with the character, shown at the world entry, charged every
// 600 s of play, written back when the character leaves, and ended by taking the item away. Times are calendar
// seconds given by the caller.
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "GameSrv/services/pools/NodePool.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/SQLPort.h"
#include "GameSrv/protocol/ItemTimerProtocol.h"

class cPlayerInventory;

// The item request bit of a bill's end in flight: the walk of the bills waits for its answer.
inline constexpr std::uint32_t INVENTORY_PENDING_BILL_REMOVE = 1u << 30;

class cItemTimers
{
public:
    // A playing-time bill is charged after this much play.
    static constexpr std::int64_t CHARGE_SECONDS = 600;
    // A cool time with more whole seconds left than this is saved at logout.
    static constexpr std::int64_t SAVED_ABOVE_SECONDS = 15;

    cItemTimers() = default;
    cItemTimers(const cItemTimers&) = delete;
    cItemTimers& operator=(const cItemTimers&) = delete;

    // Every record back to its pool (a new character).
    void Reset();

    // ---- cool times, keyed by the item's define row ----
    bool IsCoolTime(std::uint32_t key, std::time_t now);
    // The cool times using one unit of `used` starts.
    void Use(const TB_INVENTORY& used, std::time_t now);
    // The cool time of the key goes back to its pool (a cash item's move was taken).
    void ReleaseCoolTime(std::uint32_t key);
    void LoadCoolTime(const InventoryCooltimeRow& row, std::time_t now);
    // The cool times with time left (NM_ITEM 1).
    std::vector<ItemCoolTimeEntry> CoolTimesLeft(std::time_t now) const;
    // At logout: each cool time with more than 15 s left is posted in ms; every record goes. The number posted.
    std::uint32_t SaveCoolTimes(std::int32_t characterIdx, std::time_t now, cSQLPort& posts);

    // ---- bills, keyed by the item's inventory idx ----
    void LoadBill(const ItemBillRow& row, std::time_t now);
    // The world entry: the bills run from now on (playing time restarts its clock); their entries (NM_ITEM 98).
    std::vector<ItemBillEntry> StartBills(std::time_t now);
    // The frame's walk while the bills run and no end is in flight: a due bill ends (its playing time charged, its
    // item taken away, its end posted for the member's connection), a playing-time bill is charged every 600 s.
    // The charges and the cool times' saves go through `posts` (for the server).
    void RunBills(std::int32_t characterIdx, std::time_t now, cPlayerInventory& inventory, std::uint32_t& pending,
                  cSQLPort& posts, cSQLPort& memberPosts);
    // The item of a bill was destroyed: the bill ends on the next walk.
    void ItemRemoved(std::uint32_t inventoryIdx);
    // Leaving the world: playing time charged, the bills stop running.
    void LeaveWorld(std::int32_t characterIdx, std::time_t now, cSQLPort& posts);
    // Logout: playing time charged once more and every bill record goes.
    void Release(std::int32_t characterIdx, std::time_t now, cSQLPort& posts);
    // The entry of the bill of an item, if it has one.
    std::optional<ItemBillEntry> FindBill(std::uint32_t inventoryIdx) const;
    bool IsRunning() const { return mRunning; }
    std::uint32_t BillCount() const;
    std::uint32_t CoolTimeCount() const;

private:
    NodeSet mCoolTimes{};
    NodeSet mBills{};
    bool mRunning = false;
};

#pragma once
// The rows the inventory loads read behind their load record (sCharacterLoadRecord: character, row count).
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x2050 GP_INVENTORY_SELECT: whole TB_INVENTORY records, at most one per slot.
inline constexpr std::uint32_t INVENTORY_SELECT_MAX_ROWS = 608;

// 0x2053 GP_INVENTORY_COOLTIME_SELECT: one saved cool time.
struct InventoryCooltimeRow
{
    std::uint32_t itemIndex;
    std::uint32_t group;
    std::uint32_t durationMs;
    std::uint32_t remainingMs;
};
static_assert(sizeof(InventoryCooltimeRow) == 16);

// 0x2069 GP_ITEM_BILL_SELECT (and the cash-box load): one running bill.
struct ItemBillRow
{
    std::uint32_t billIdx;
    std::uint8_t kind;
    std::uint32_t periodSeconds;    // calendar bills: seconds to their end
    std::uint32_t remainingSeconds; // playing-time bills: seconds of play left
    std::uint32_t inventoryIdx;
    std::uint8_t state;
};
static_assert(sizeof(ItemBillRow) == 18);

// 0x2051 GP_INVENTORY_CASH_SELECT: one item of the cash box with its bill, if it has one.
struct InventoryCashRow
{
    TB_INVENTORY item; // its stored slot is CASH_STORED_SLOT
    std::uint8_t hasBill;
    std::uint8_t billState;
    ItemBillRow bill;
};
static_assert(sizeof(InventoryCashRow) == 68);
// The slot a cash-box item is stored with: the load gives it the next cash-box slot.
inline constexpr std::int16_t CASH_STORED_SLOT = -90;
// One row per cash-box slot.
inline constexpr std::uint32_t INVENTORY_CASH_MAX_ROWS = 100;

// The most rows of both that one buffer takes behind the load record.
inline constexpr std::uint32_t INVENTORY_COOLTIME_MAX_ROWS = (32'768 - 8) / sizeof(InventoryCooltimeRow);
inline constexpr std::uint32_t ITEM_BILL_MAX_ROWS = (32'768 - 8) / sizeof(ItemBillRow);

// 0x2055 GP_INVENTORY_REMOVE: the destroyed item and its slot.
struct sInventoryRemoveRecord
{
    std::int32_t inventoryIdx;
    std::int16_t slot;
    std::uint8_t unused6[2];
};
static_assert(sizeof(sInventoryRemoveRecord) == 8);

// 0x205C GP_INVENTORY_DIVIDE: the source after the split and the new stack (idx 0, filled by the procedure).
struct sInventoryDivideRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY source;
    TB_INVENTORY created;
};
static_assert(sizeof(sInventoryDivideRecord) == 100);

// 0x2054 GP_INVENTORY_COOLTIME_INSERT: a cool time saved at logout.
struct sInventoryCooltimeInsertRecord
{
    std::int32_t characterIdx;
    std::uint32_t itemIndex;
    std::uint32_t group;
    std::uint32_t durationMs;
    std::uint32_t remainingMs;
};
static_assert(sizeof(sInventoryCooltimeInsertRecord) == 20);

// 0x206B GP_ITEM_BILL_UPDATE: the playing time a bill ran; the three values before the result are the log's.
struct sItemBillUpdateRecord
{
    std::int32_t characterIdx;
    std::int32_t billIdx;
    std::int32_t elapsedSeconds;
    std::int32_t inventoryIdx;
    std::int32_t remainingBefore;
    std::int32_t remainingAfter;
    std::int32_t result;
};
static_assert(sizeof(sItemBillUpdateRecord) == 28);

// 0x206A GP_ITEM_BILL_REMOVE: the bill that ended and its item (idx 0 when none is held), the procedure's answer.
struct sItemBillRemoveRecord
{
    std::int32_t billIdx;
    TB_INVENTORY item;
    std::int32_t result;
};
static_assert(sizeof(sItemBillRemoveRecord) == 56);

// 0x205D GP_INVENTORY_MOVE2: the warehouse move's stacks, one call each: a whole stack at its new slot, or the
// source after the split and the new stack (idx 0, filled by the procedure).
struct sInventoryMove2Record
{
    std::int32_t characterIdx;
    std::int32_t count; // 1 or 2
    TB_INVENTORY items[2];
};
static_assert(sizeof(sInventoryMove2Record) == 104);

// 0x204F GP_INVENTORY_INSERT: a game master's new items, one call each (idx 0, filled by the procedure).
inline constexpr std::uint32_t INVENTORY_INSERT_MAX = 125; // the bag and the special bag
struct sInventoryInsertRecord
{
    std::int32_t characterIdx;
    std::int32_t count;
    TB_INVENTORY items[INVENTORY_INSERT_MAX];
};
static_assert(sizeof(sInventoryInsertRecord) == 8 + 48 * INVENTORY_INSERT_MAX);

// 0x2056 GP_INVENTORY_REMOVE once per entry: a game master's reset of the whole bag.
struct InventoryResetEntry
{
    std::int16_t slot;
    std::uint8_t unused2[2];
    std::int32_t inventoryIdx;
};
static_assert(sizeof(InventoryResetEntry) == 8);
inline constexpr std::uint32_t INVENTORY_RESET_MAX = 100; // the bag's slots
struct sInventoryResetRecord
{
    std::uint32_t count;
    InventoryResetEntry entries[INVENTORY_RESET_MAX];
};
static_assert(sizeof(sInventoryResetRecord) == 4 + 8 * INVENTORY_RESET_MAX);

// 0x205B GP_INVENTORY_MERGE answers the two stacks behind its record, the target first.
inline constexpr std::uint32_t INVENTORY_MERGE_ROWS = 2;

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_REMOVE, sInventoryRemoveRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_DIVIDE, sInventoryDivideRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT, sInventoryCooltimeInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_BILL_UPDATE, sItemBillUpdateRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_BILL_REMOVE, sItemBillRemoveRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_MOVE2, sInventoryMove2Record);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_INSERT, sInventoryInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_RESET, sInventoryResetRecord);

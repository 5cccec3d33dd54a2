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

// 0x205B GP_INVENTORY_MERGE answers the two stacks behind its record, the target first.
inline constexpr std::uint32_t INVENTORY_MERGE_ROWS = 2;

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_REMOVE, sInventoryRemoveRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_DIVIDE, sInventoryDivideRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_COOLTIME_INSERT, sInventoryCooltimeInsertRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_BILL_UPDATE, sItemBillUpdateRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_BILL_REMOVE, sItemBillRemoveRecord);

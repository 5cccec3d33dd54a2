#pragma once
// 0x2066 to 0x2068: an item sold sealed opened (its bill started when it is a timed item), an item sealed with seal
// papers from the bag, an item sealed with papers opened. Each runs in one transaction: a row that is not as the
// server sent it changes nothing. Shared by the catalogue, the seal, its answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/InventoryRecords.h"
#include "GameSrv/db/SQLProcedure.h"

#pragma pack(push, 1)
// 0x2066: the bag record as it is to be stored (`value41`, its seal, already 0) and, for a timed item, its bill
// (kind, period and remaining the define's period, the item's idx); the procedure sets the bill's idx (0: none
// made). Results: 0 opened; 3 the character holds no such sealed record.
struct sInventorySealRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
    ItemBillRow bill;
    std::uint8_t unused70[2];
    std::int32_t result;
};
static_assert(sizeof(sInventorySealRecord) == 76 && offsetof(sInventorySealRecord, bill) == 52 &&
              offsetof(sInventorySealRecord, result) == 72);

// The bag's slots: the most paper stacks one sealing uses up.
inline constexpr std::uint32_t SEAL_PAPER_MAX_ROWS = 100;

// 0x2067: the paper stacks of the item `paperItemId` from `firstSlot` to `lastWholeSlot` (0: none) are used up
// whole (the procedure answers them in `rows`), `paper` is the stack used in part (idx 0: none; its count the units
// taken, answered as the units left) and `item` the item to seal (its seal 2; answered as stored, with the times it
// was sealed in `value42`). Results: 0 sealed; 1 a row is not the character's bag row it should be.
struct sInventorySealOnRecord
{
    std::int32_t characterIdx;
    std::int16_t firstSlot;
    std::int16_t lastWholeSlot;
    std::int32_t paperItemId;
    TB_INVENTORY paper;
    TB_INVENTORY item;
    std::int32_t result;
    std::uint32_t count;
    TB_INVENTORY rows[SEAL_PAPER_MAX_ROWS];
};
static_assert(offsetof(sInventorySealOnRecord, paper) == 12 && offsetof(sInventorySealOnRecord, item) == 60 &&
              offsetof(sInventorySealOnRecord, result) == 108 && offsetof(sInventorySealOnRecord, rows) == 116);

// 0x2068: the bag record as it is to be stored (`value41`, its seal, already 0).
struct sInventorySealOffRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
    std::int32_t result; // 0 opened; 2 the character holds no such record sealed with papers
};
static_assert(sizeof(sInventorySealOffRecord) == 56 && offsetof(sInventorySealOffRecord, result) == 52);
#pragma pack(pop)

// The whole paper stacks (GP_ITEM_SEAL_PAPER_SELECT_INVENTORY), then the sealing (GP_INVENTORY_SEAL_ON).
SQLRETURN InventorySealOn(const SQLRequest& request, SQLJob& job);

SQL_PROCEDURE(SQL_GAME_PROCESS_INVENTORY_SEAL, sInventorySealRecord, "GP_INVENTORY_SEAL",
              SQL_FIELDS(SQL_IN(sInventorySealRecord, item.idx), SQL_IN(sInventorySealRecord, item.value41),
                         SQL_OUT(sInventorySealRecord, bill.billIdx), SQL_IN(sInventorySealRecord, bill.kind),
                         SQL_IN(sInventorySealRecord, bill.periodSeconds),
                         SQL_IN(sInventorySealRecord, bill.remainingSeconds),
                         SQL_IN(sInventorySealRecord, characterIdx), SQL_OUT(sInventorySealRecord, result)),
              SQL_TRANSACTION);
SQL_PROCEDURE(SQL_GAME_PROCESS_INVENTORY_SEAL_ON, sInventorySealOnRecord, "GP_INVENTORY_SEAL_ON",
              SQL_FIELDS(SQL_IN(sInventorySealOnRecord, characterIdx), SQL_IN(sInventorySealOnRecord, firstSlot),
                         SQL_IN(sInventorySealOnRecord, lastWholeSlot), SQL_IN(sInventorySealOnRecord, paperItemId),
                         SQL_IN(sInventorySealOnRecord, paper.idx), SQL_INOUT(sInventorySealOnRecord, paper.count),
                         SQL_IN(sInventorySealOnRecord, item.idx), SQL_INOUT(sInventorySealOnRecord, item.value41),
                         SQL_OUT(sInventorySealOnRecord, item.value42), SQL_OUT(sInventorySealOnRecord, result)),
              SQL_TRANSACTION, {}, {}, InventorySealOn);
SQL_PROCEDURE(SQL_GAME_PROCESS_INVENTORY_SEAL_OFF, sInventorySealOffRecord, "GP_INVENTORY_SEAL_OFF",
              SQL_FIELDS(SQL_IN(sInventorySealOffRecord, characterIdx), SQL_IN(sInventorySealOffRecord, item.idx),
                         SQL_IN(sInventorySealOffRecord, item.value41), SQL_OUT(sInventorySealOffRecord, result)));

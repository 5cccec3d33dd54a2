#pragma once
// Parameter records of the summoning items: the warehouse opened where the character stands, with one unit of its
// item used (GP_INVENTORY_USE on the record's item).
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x2082: the item as it is after the unit was taken; its count and use mark come back from the use.
struct sItemSummonWarehouseRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
};
static_assert(sizeof(sItemSummonWarehouseRecord) == 52);
static_assert(offsetof(sItemSummonWarehouseRecord, item) == 4);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE, sItemSummonWarehouseRecord);

#pragma once
// 0x2068: an item sealed with seal papers opened. Shared by the catalogue, the seal, its answer and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLProcedure.h"

#pragma pack(push, 1)
// The bag record as it is to be stored (`value41`, its seal, already 0).
struct sInventorySealOffRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
    std::int32_t result; // 0 opened; 2 the character holds no such record sealed with papers
};
static_assert(sizeof(sInventorySealOffRecord) == 56 && offsetof(sInventorySealOffRecord, result) == 52);
#pragma pack(pop)

SQL_PROCEDURE(SQL_GAME_PROCESS_INVENTORY_SEAL_OFF, sInventorySealOffRecord, "GP_INVENTORY_SEAL_OFF",
              SQL_FIELDS(SQL_IN(sInventorySealOffRecord, characterIdx), SQL_IN(sInventorySealOffRecord, item.idx),
                         SQL_IN(sInventorySealOffRecord, item.value41), SQL_OUT(sInventorySealOffRecord, result)));

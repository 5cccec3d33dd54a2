#pragma once
// 0x2065: a change item opened. The purse's gain through GP_CHARACTER_MONEY, then one GP_INVENTORY_CHANGE per
// record, all in one transaction. Shared by the catalogue, the change, its answer and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

// The used box and every stack the items go to: no change fills more than the bag's slots.
inline constexpr std::uint32_t ITEM_CHANGE_MAX_RECORDS = 125;

#pragma pack(push, 1)

// The box first with count -1 (one unit used), then per stack the units it gains: a stored stack by its idx, a new
// one with idx 0 (value16 its enhancement level, value41 its seal byte). The procedure answers every record as
// stored: idx, whole count and use mark (1: the row went).
struct sInventoryChangeRecord
{
    std::int32_t characterIdx;
    std::int32_t money;
    std::int32_t result; // 0 when stored
    std::uint32_t count;
    TB_INVENTORY items[ITEM_CHANGE_MAX_RECORDS];
};
static_assert(offsetof(sInventoryChangeRecord, result) == 8 && offsetof(sInventoryChangeRecord, items) == 16);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_CHANGE, sInventoryChangeRecord);

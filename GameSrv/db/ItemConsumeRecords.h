#pragma once
// Units of bag items consumed by a skill's cost (0x2074): GP_ITEM_USE once per record, each answering the count
// left and the use mark (1: the row went with its last unit). Shared by the catalogue, the answer and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLRecordOf.h"

// Every slot of the bag: no cost takes from more stacks.
inline constexpr std::uint32_t ITEM_USE_MAX_RECORDS = 100;

#pragma pack(push, 1)
// Per record: the stack's idx and the units taken from it (count); the answer writes the count left and the mark.
struct sItemUseRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
    TB_INVENTORY items[ITEM_USE_MAX_RECORDS];
};
static_assert(offsetof(sItemUseRecord, items) == 8);
#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_USE_SKILL, sItemUseRecord);

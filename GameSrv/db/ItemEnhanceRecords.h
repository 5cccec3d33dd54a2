#pragma once
// 0x205E: an enhancement's outcome stored with its material and protection used, in one transaction; 0x205F: an
// item's enhancement reset; 0x2060: an enhanced item given the enhancement key of a material kind. Shared by the
// catalogue, the enhancement, its answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// The outcome (0 success, 1 level down, 2 destroyed, 3 failure) is applied to the item, one unit of the material and
// of the protection (idx 0: none) is used; a row that is not there as sent fails the whole. The procedure answers
// the item's count, level, key (slotValues[0]), extra word and use mark (1: the row went), and each used stack's
// count and use mark.
struct sInventoryEnhancedRecord
{
    std::int32_t characterIdx;
    std::uint32_t key; // a success gives the item this key; 0 keeps the item's own
    std::int8_t outcome;
    TB_INVENTORY item;
    TB_INVENTORY material;
    TB_INVENTORY protection;
};
static_assert(offsetof(sInventoryEnhancedRecord, item) == 9 && sizeof(sInventoryEnhancedRecord) == 153);

// The item's level and key go back to 0; the whole row is answered.
struct sInventoryEnhancedResetRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
};
static_assert(sizeof(sInventoryEnhancedResetRecord) == 52);

// An enhanced item without a key takes `key`; the whole row is answered.
struct sInventoryEnhancedChangeRecord
{
    std::int32_t characterIdx;
    std::uint32_t key;
    TB_INVENTORY item;
};
static_assert(sizeof(sInventoryEnhancedChangeRecord) == 56);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_ENHANCED, sInventoryEnhancedRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_ENHANCED_RESET, sInventoryEnhancedResetRecord);
SQL_RECORD(SQL_GAME_PROCESS_INVENTORY_ENHANCED_CHANGE, sInventoryEnhancedChangeRecord);

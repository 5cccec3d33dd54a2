#pragma once
// 0x2062 to 0x2064: a card put into an item's position, a position opened with a slot tool, a card placed freely with
// a placement tool. Each procedure changes the rows of one character's bag in one transaction and answers every
// changed row whole (the item, the card, the tool; use mark 1: the row went). Shared by the catalogue, the cards,
// their answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLGameStmt.h"
#include "GameSrv/db/SQLProcedure.h"

// The item, the card and the tool.
inline constexpr std::uint32_t CARD_MAX_ROWS = 3;

#pragma pack(push, 1)
// 0x2062 with the card, 0x2063 with the slot tool (`position` the one it opens). Results: 0 stored; 1 a row is not
// the character's bag row it should be.
struct sInventoryCardRecord
{
    std::int32_t itemIdx;
    std::int8_t position;
    std::int8_t unused[3];
    std::int32_t otherIdx;    // the card, or the tool
    std::int32_t otherItemId;
    std::int32_t result;
    std::uint32_t count;
    TB_INVENTORY rows[CARD_MAX_ROWS];
};
static_assert(offsetof(sInventoryCardRecord, otherIdx) == 8 && offsetof(sInventoryCardRecord, result) == 16 &&
              offsetof(sInventoryCardRecord, rows) == 24);

// 0x2064: the card placed with the placement tool.
struct sInventoryFreePutCardRecord
{
    std::int32_t itemIdx;
    std::int32_t toolIdx;
    std::int32_t cardIdx;
    std::int8_t position;
    std::int8_t unused[3];
    std::int32_t cardItemId;
    std::int32_t result;
    std::uint32_t count;
    TB_INVENTORY rows[CARD_MAX_ROWS];
};
static_assert(offsetof(sInventoryFreePutCardRecord, cardItemId) == 16 &&
              offsetof(sInventoryFreePutCardRecord, result) == 20 && offsetof(sInventoryFreePutCardRecord, rows) == 28);
#pragma pack(pop)

SQL_PROCEDURE(SQL_GAME_PROCESS_INVENTORY_PUT_CARD, sInventoryCardRecord, "GP_INVENTORY_PUT_CARD",
              SQL_FIELDS(SQL_IN(sInventoryCardRecord, itemIdx), SQL_IN(sInventoryCardRecord, position),
                         SQL_IN(sInventoryCardRecord, otherIdx), SQL_IN(sInventoryCardRecord, otherItemId),
                         SQL_OUT(sInventoryCardRecord, result)),
              SQL_TRANSACTION,
              SQL_ROWS(sInventoryCardRecord, count, offsetof(sInventoryCardRecord, rows), TB_INVENTORY,
                       cSQLGameStmt::InventoryRowColumns(), CARD_MAX_ROWS));
SQL_PROCEDURE(SQL_GAME_PROCESS_INVENTORY_ADD_CARDSLOT, sInventoryCardRecord, "GP_INVENTORY_ADD_SLOT_CARD",
              SQL_FIELDS(SQL_IN(sInventoryCardRecord, itemIdx), SQL_IN(sInventoryCardRecord, position),
                         SQL_IN(sInventoryCardRecord, otherIdx), SQL_IN(sInventoryCardRecord, otherItemId),
                         SQL_OUT(sInventoryCardRecord, result)),
              SQL_TRANSACTION,
              SQL_ROWS(sInventoryCardRecord, count, offsetof(sInventoryCardRecord, rows), TB_INVENTORY,
                       cSQLGameStmt::InventoryRowColumns(), CARD_MAX_ROWS));
SQL_PROCEDURE(SQL_GAME_PROCESS_INVENTORY_FREE_PUT_CARD, sInventoryFreePutCardRecord, "GP_INVENTORY_FREE_PUT_CARD",
              SQL_FIELDS(SQL_IN(sInventoryFreePutCardRecord, itemIdx), SQL_IN(sInventoryFreePutCardRecord, toolIdx),
                         SQL_IN(sInventoryFreePutCardRecord, cardIdx), SQL_IN(sInventoryFreePutCardRecord, position),
                         SQL_IN(sInventoryFreePutCardRecord, cardItemId), SQL_OUT(sInventoryFreePutCardRecord, result)),
              SQL_TRANSACTION,
              SQL_ROWS(sInventoryFreePutCardRecord, count, offsetof(sInventoryFreePutCardRecord, rows), TB_INVENTORY,
                       cSQLGameStmt::InventoryRowColumns(), CARD_MAX_ROWS));

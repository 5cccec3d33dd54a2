#pragma once
// 0x2061: an item disjoined. The fee through GP_CHARACTER_MONEY, then one unit used through GP_INVENTORY_USE, both in
// one transaction: a fee the purse cannot pay, or a unit the database does not hold, fails the request and leaves
// the purse and the row as they were. Shared by the catalogue, the disjoin, its answer and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLProcedure.h"
#include "GameSrv/protocol/ItemDisjoinProtocol.h"

#pragma pack(push, 1)
// The item as it is to be stored (its count one lower); the procedure answers its count and use mark (1: the last
// unit went, the row with it).
struct sInventoryDisjointRecord
{
    std::int32_t characterIdx;
    std::int32_t money; // minus the fee; 0 runs no money call
    std::int32_t moneyResult;
    TB_INVENTORY item;
};
static_assert(sizeof(sInventoryDisjointRecord) == 60 && offsetof(sInventoryDisjointRecord, item) == 12);

// 0x20A3: the results a character leaves untaken, kept in its cash box (one call per result, all or none).
struct DisjointKeepEntry
{
    std::int32_t itemId;
    std::int16_t count;
};
struct sDisjointResultKeepRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
    DisjointKeepEntry entries[DISJOINT_RESULTS];
};
static_assert(sizeof(sDisjointResultKeepRecord) == 44 && offsetof(sDisjointResultKeepRecord, entries) == 8);
#pragma pack(pop)

// The fee, then the unit; a fee that fails ends the request as a failure.
SQLRETURN InventoryDisjoint(const SQLRequest& request, SQLJob& job);

SQL_PROCEDURE(SQL_GAME_PROCESS_INVENTORY_DISJOINT, sInventoryDisjointRecord, "GP_INVENTORY_USE",
              SQL_FIELDS(SQL_IN(sInventoryDisjointRecord, item.idx)), SQL_TRANSACTION, {}, {}, InventoryDisjoint);

SQL_PROCEDURE(SQL_GAME_PROCESS_DISJOINT_RESULT_KEEP, sDisjointResultKeepRecord, "GP_DISJOINT_RESULT_KEEP",
              SQL_FIELDS(SQL_IN(sDisjointResultKeepRecord, characterIdx), SQL_IN(DisjointKeepEntry, itemId).FromEntry(),
                         SQL_IN(DisjointKeepEntry, count).FromEntry()),
              SQL_TRANSACTION, {}, {}, nullptr, {},
              SQLEntrySet{offsetof(sDisjointResultKeepRecord, count), SQL_FIELD_U32,
                          offsetof(sDisjointResultKeepRecord, entries), sizeof(DisjointKeepEntry)});

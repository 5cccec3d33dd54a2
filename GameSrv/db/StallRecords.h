#pragma once
// A purchase from a character's stall (0x20A2 GP_STALL_SELL_GET): the seller's and the buyer's purse changes and
// the sold units' move into the buyer's new row, all in one transaction. Shared by the catalogue, the stall, its
// answer and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

struct sStallSellGetRecord
{
    std::uint8_t sellerType; // the seller's object key: a player
    std::int32_t sellerIdx;
    std::uint8_t unused5[3];
    std::uint32_t price; // unit price x count, what the seller receives
    TB_INVENTORY sold;   // the seller's row before the sale; answered with the units left
    std::uint8_t buyerType;
    std::int32_t buyerIdx;
    std::uint8_t unused65[3];
    std::int32_t buyerMoney; // minus the price
    TB_INVENTORY bought;     // the buyer's new row: the sold row's copy with idx 0, the buyer's slot and the count
    std::int32_t result;
};
static_assert(sizeof(sStallSellGetRecord) == 124);
static_assert(offsetof(sStallSellGetRecord, sold) == 12 && offsetof(sStallSellGetRecord, buyerType) == 60);
static_assert(offsetof(sStallSellGetRecord, buyerMoney) == 68 && offsetof(sStallSellGetRecord, bought) == 72);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_STALL_SELL_GET, sStallSellGetRecord);

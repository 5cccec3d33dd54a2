#pragma once
// The exchange between two characters (0x2075 GP_ITEM_EXCHANGE): one request with a half per character, each the
// records it receives (already in its bag slots) and its purse's change, all run in one transaction. Shared by the
// catalogue, the exchange, its answer and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

// The most records one side puts into an exchange.
inline constexpr std::uint32_t EXCHANGE_MAX_ITEMS = 15;

#pragma pack(push, 1)

// What one character receives from the other.
struct ExchangeHalf
{
    std::int32_t characterIdx; // the receiving character
    std::int32_t moneyChange;  // the other's offer minus its own
    std::int32_t otherIdx;     // the giving character: every record must be its row
    std::uint32_t purseBefore;
    std::uint32_t purseAfter;
    std::int32_t moneyResult;
    std::uint32_t count;
    TB_INVENTORY items[EXCHANGE_MAX_ITEMS];
};
static_assert(sizeof(ExchangeHalf) == 748 && offsetof(ExchangeHalf, items) == 28);

struct sItemExchangeRecord
{
    std::uint32_t halves; // always 2: the confirming character's half first
    ExchangeHalf half[2];
};
static_assert(sizeof(sItemExchangeRecord) == 1500);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_EXCHANGE, sItemExchangeRecord);

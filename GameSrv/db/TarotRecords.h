#pragma once
// The tarot's and the fortune's records in the game database: a spread drawn card by card (0x2094, 0x2096, 0x2098),
// the influences a reading grants (0x2095, 0x2097, 0x2099), a seeker's payment for a reading (0x20A4) and the
// fortune's load and save (0x20DA, 0x20DB).
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLProcedure.h"

inline constexpr std::uint32_t TAROT_SPREAD_CARDS = 10;

#pragma pack(push, 1)

// One card of a spread: the card's item, its orientation (1 upright, 2 reversed; the procedure reads the low
// byte), the card's value for that orientation and the value the procedure returns for it.
struct TarotSpreadCard
{
    std::uint32_t itemIdx;
    std::int32_t orientation;
    std::int32_t value;
    std::int32_t returned;
};
static_assert(sizeof(TarotSpreadCard) == 16);

// 0x2094, 0x2096, 0x2098 GP_ITEM_SPREAD_VALUE, run once per card: the offering, its spread value, the total of the
// returned values (the fortune result) and the ten cards.
struct sTarotSpreadRecord
{
    std::uint32_t offeringIdx; // not bound
    std::int32_t spreadValue;
    std::int32_t total;
    TarotSpreadCard cards[TAROT_SPREAD_CARDS];
};
static_assert(sizeof(sTarotSpreadRecord) == 172);

// The parameters of one card's call.
struct TarotSpreadCall
{
    std::int32_t spreadValue;
    std::int32_t position; // 1 to 10
    std::uint8_t orientation;
    std::int32_t value;
};

// 0x2095, 0x2097, 0x2099 GP_ITEM_TAROT_RESULT: the offering and the fortune result; the first row's three
// influences (0: none).
struct sTarotResultRecord
{
    std::int32_t offeringIdx;
    std::int32_t value;
    std::uint32_t influences[3];
};
static_assert(sizeof(sTarotResultRecord) == 20);

// 0x20A4 GP_TAROT_PAY: in one transaction the reader is paid, the seeker pays (a purse that cannot stops the
// payment) and one unit of the reader's reading item goes.
struct sTarotPayRecord
{
    std::int32_t readerIdx;
    std::int32_t seekerIdx;
    std::uint32_t price;
    TB_INVENTORY reading; // the reader's row before; answered with the units left
    std::int32_t result;
};
static_assert(sizeof(sTarotPayRecord) == 64);

// 0x20DB GP_FORTUNE_UPDATE: the loaded record's fields, then the procedure's result.
struct sFortuneUpdateRecord
{
    sFortuneSelectRecord fortune;
    std::int32_t result;
};
static_assert(sizeof(sFortuneUpdateRecord) == 120);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_SPREAD_VALUE, sTarotSpreadRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_SPREAD_VALUE2, sTarotSpreadRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_SPREAD_VALUE3, sTarotSpreadRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_TAROT_RESULT, sTarotResultRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_TAROT_RESULT2, sTarotResultRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_TAROT_RESULT3, sTarotResultRecord);
SQL_RECORD(SQL_GAME_PROCESS_TAROT_PAY, sTarotPayRecord);
SQL_RECORD(SQL_GAME_PROCESS_FORTUNE_UPDATE, sFortuneUpdateRecord);

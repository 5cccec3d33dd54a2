#pragma once
// The guild storage's records: the storage list and the guild log, moves inside the storage, moves between a
// member's bag and the storage, and the storage money. The moves between a member and the guild run with their
// purse or bag change and their log entry in one transaction.
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// One line of the guild log as stored: kind 0 an item put in, 1 an item taken out, 2 money paid in, 3 money taken.
struct GuildLogEntry
{
    TIMESTAMP_STRUCT time;
    char16_t name[17];
    std::int8_t kind;
    std::int32_t value1; // the money's change, or the item's row
    std::int32_t value2; // the item id
    std::int16_t value3; // the item count
    std::int8_t value4;  // the item's enhancement byte
};
static_assert(sizeof(GuildLogEntry) == 62 && offsetof(GuildLogEntry, kind) == 50 &&
              offsetof(GuildLogEntry, value3) == 59);

enum eGuildLogKind : std::int8_t
{
    GUILD_LOG_ITEM_IN = 0,
    GUILD_LOG_ITEM_OUT = 1,
    GUILD_LOG_MONEY_IN = 2,
    GUILD_LOG_MONEY_OUT = 3,
};

// 0x20CB GP_GUILD_DEPOSIT: the storage money changed by `amount` (positive in, negative out), the member's purse by
// minus it, and the log line, in one transaction. The purse before and after are the deposit log's values.
struct sGuildDepositRecord
{
    std::int32_t guildIdx;
    std::int32_t amount;
    std::uint32_t purseBefore;
    std::uint32_t purseAfter;
    std::uint32_t guildMoney; // after the change; as it stands on a refusal
    std::int32_t result;      // 0 done, 1 no such guild, 3 the storage money does not hold it, 6 above the cap
    GuildLogEntry log;
    std::uint8_t unused86[2];
    std::int32_t characterIdx;
    std::int32_t logResult; // not 0: no log line came back
};
static_assert(sizeof(sGuildDepositRecord) == 96 && offsetof(sGuildDepositRecord, log) == 24 &&
              offsetof(sGuildDepositRecord, characterIdx) == 88);

// 0x20CC GP_GUILDINVEN_SELECT and 0x20D2 GP_GUILDLOG_SELECT: the rows follow the count.
struct sGuildListRecord
{
    std::int32_t guildIdx;
    std::uint32_t count;
};
static_assert(sizeof(sGuildListRecord) == 8);
inline constexpr std::uint32_t GUILD_LIST_SPACE = SQL_REQUEST_BUFFER - sizeof(sGuildListRecord);
inline constexpr std::uint32_t GUILD_INVEN_ROWS = GUILD_LIST_SPACE / sizeof(TB_INVENTORY);
inline constexpr std::uint32_t GUILD_LOG_ROWS = GUILD_LIST_SPACE / sizeof(GuildLogEntry);

// 0x20CD GP_GUILDINVEN_MOVE: an item to another storage slot, exchanged with the item there. The rows: the moved
// item at its new slot, then the one it changed places with (none when the slot was empty).
struct sGuildInvenMoveRecord
{
    std::int32_t guildIdx;
    std::int16_t from;
    std::int16_t to;
    std::int32_t value8; // the request's two values, handed on
    std::int32_t value12;
    std::int32_t result; // 0 done, 1 nothing at the source
    std::uint32_t count;
    TB_INVENTORY items[2];
};
static_assert(sizeof(sGuildInvenMoveRecord) == 120 && offsetof(sGuildInvenMoveRecord, items) == 24);

// 0x20CE GP_GUILDINVEN_MOVE2: an item between a member's bag and the storage, and the log line, in one
// transaction. The moved item comes back at its new slot.
struct sGuildInvenMove2Record
{
    std::int32_t guildIdx;
    std::int8_t direction; // 0 into the storage, 1 out of it
    std::uint8_t unused5[3];
    std::int32_t inventoryIdx;
    std::int32_t characterIdx;
    std::int16_t from;
    std::int16_t to;
    std::int32_t count;  // the request's value, handed on
    std::int32_t result; // 0 done, 1 no such guild or not a member, 2 the target slot is taken, 4 no such item there
    TB_INVENTORY item;
    GuildLogEntry log;
    std::uint8_t unused138[2];
    std::int32_t logResult;
};
static_assert(sizeof(sGuildInvenMove2Record) == 144 && offsetof(sGuildInvenMove2Record, item) == 28 &&
              offsetof(sGuildInvenMove2Record, log) == 76 && offsetof(sGuildInvenMove2Record, logResult) == 140);

// 0x20D1 GP_GUILD_FINANCE_ADD for the master's withdrawal from the finance: the change (minus the amount), then
// his purse paid, in one transaction. The character index follows the 16 bytes the finance's own update has.
struct sGuildFinanceGetRecord
{
    std::int32_t guildIdx;
    std::int32_t change;
    std::int32_t result;   // 0 done, 1 no such guild, 3 the finance does not hold it
    std::uint32_t finance; // after the change, at most 3,000,000,000
    std::int32_t characterIdx;
};
static_assert(sizeof(sGuildFinanceGetRecord) == 20 && offsetof(sGuildFinanceGetRecord, finance) == 12);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_GUILD_DEPOSIT, sGuildDepositRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDINVEN_SELECT, sGuildListRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDLOG_SELECT, sGuildListRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDINVEN_MOVE, sGuildInvenMoveRecord);
SQL_RECORD(SQL_GAME_PROCESS_GUILDINVEN_MOVE2, sGuildInvenMove2Record);
SQL_RECORD(SQL_GAME_PROCESS_GUILD_FINANCE_GET, sGuildFinanceGetRecord);

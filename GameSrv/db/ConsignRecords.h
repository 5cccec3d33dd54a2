#pragma once
// The consignment agent's database records (0x2077 to 0x207F): the expiry check, the owner's list, consigning,
// taking back, buying and the market lists. Shared by the catalogue, the agent, its answers and the
// tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"
#include "GameSrv/protocol/ChatProtocol.h"

// The entries of one list page.
inline constexpr std::uint32_t CONSIGN_PAGE_ENTRIES = 10;
// The market's name filter, in UTF-16 units with its terminator.
inline constexpr std::size_t CONSIGN_NAME_UNITS = 51;

#pragma pack(push, 1)

// One entry of the owner's list; the item comes with its index only and is completed by the look-up.
struct ConsignOwnerRow
{
    std::int32_t agentIdx;
    TB_INVENTORY item;
    std::int32_t unitPrice;
    std::int32_t timeLeft; // seconds
};
static_assert(sizeof(ConsignOwnerRow) == 60 && offsetof(ConsignOwnerRow, unitPrice) == 52);

// One entry of the market.
struct ConsignMarketRow
{
    std::int32_t agentIdx;
    TB_INVENTORY item;
    std::int32_t unitPrice;
    char16_t seller[CHAT_NAME_UNITS];
    std::uint8_t unused90[2];
    std::int32_t timeLeft; // seconds
};
static_assert(sizeof(ConsignMarketRow) == 96 && offsetof(ConsignMarketRow, seller) == 56);
static_assert(offsetof(ConsignMarketRow, timeLeft) == 92);

// The market's search, as the name search and a purchase carry it.
struct ConsignSearch
{
    std::int32_t page;
    std::int32_t pages;
    std::int8_t kind;
    std::uint8_t unused9;
    char16_t name[CONSIGN_NAME_UNITS];
    std::int8_t filters[4];
    std::int8_t sort;
    std::uint8_t unused117;
    std::int16_t level;
};
static_assert(sizeof(ConsignSearch) == 120 && offsetof(ConsignSearch, filters) == 112);
static_assert(offsetof(ConsignSearch, level) == 118);

// 0x2077 GP_ITEM_AGENT_CHECK: the expired entries go back to the owner by mail.
struct sItemAgentCheckRecord
{
    std::int32_t characterIdx;
    std::int32_t returned;
    std::int32_t nextMs; // to the next expiry; 0: none left
    std::int32_t result;
};
static_assert(sizeof(sItemAgentCheckRecord) == 16);

// 0x2078 GP_ITEM_AGENT_SELECT_BY_OWNER.
struct sItemAgentOwnerRecord
{
    std::int32_t characterIdx;
    std::int32_t page;
    std::int32_t pages;
    std::uint32_t count;
    ConsignOwnerRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemAgentOwnerRecord, rows) == 16);

// 0x2079 GP_ITEM_AGENT_INSERT: the whole bag record, the hours and the unit price; then the owner's list.
struct sItemAgentInsertRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
    std::int8_t hours;
    std::uint8_t unused53[3];
    std::int32_t nextMs;
    std::int32_t unitPrice;
    std::int32_t result;
    std::int32_t page;
    std::int32_t pages;
    std::uint32_t count;
    ConsignOwnerRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemAgentInsertRecord, hours) == 52 && offsetof(sItemAgentInsertRecord, unitPrice) == 60);
static_assert(offsetof(sItemAgentInsertRecord, page) == 68 && offsetof(sItemAgentInsertRecord, rows) == 80);

// 0x207A GP_ITEM_AGENT_DELETE: the entry back into the named empty bag slot; then the owner's list.
struct sItemAgentDeleteRecord
{
    std::int32_t characterIdx;
    std::int32_t agentIdx;
    std::int16_t slot;
    std::uint8_t unused10[2];
    std::int32_t result;
    TB_INVENTORY item;
    std::int32_t page;
    std::int32_t pages;
    std::uint32_t count;
    ConsignOwnerRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemAgentDeleteRecord, item) == 16 && offsetof(sItemAgentDeleteRecord, page) == 64);
static_assert(offsetof(sItemAgentDeleteRecord, rows) == 76);

// 0x207B GP_ITEM_AGENT_UPDATE: a purchase; then the buyer's market search again.
struct sItemAgentUpdateRecord
{
    std::int32_t characterIdx;
    std::int32_t agentIdx;
    std::int16_t slot;
    std::uint8_t unused10[2];
    std::int32_t price; // count x unit price, what the buyer pays
    std::int32_t result;
    std::int32_t sellerIdx;
    TB_INVENTORY sold;   // the seller's record
    TB_INVENTORY bought; // the buyer's record
    ConsignSearch search;
    std::uint32_t count;
    ConsignMarketRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemAgentUpdateRecord, sold) == 24 && offsetof(sItemAgentUpdateRecord, bought) == 72);
static_assert(offsetof(sItemAgentUpdateRecord, search) == 120 && offsetof(sItemAgentUpdateRecord, rows) == 244);

// 0x207C GP_ITEM_AGENT_SELECT: the market by five filter values.
struct sItemAgentSelectRecord
{
    std::int32_t page;
    std::int32_t pages;
    std::int8_t filters[5];
    std::uint8_t unused13[3];
    std::uint32_t count;
    ConsignMarketRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemAgentSelectRecord, count) == 16 && offsetof(sItemAgentSelectRecord, rows) == 20);

// 0x207D GP_ITEM_AGENT_SELECT_BY_NAME: the market by the seller's name, a kind and four filter values.
struct sItemAgentByNameRecord
{
    std::int32_t page;
    std::int32_t pages;
    std::int8_t kind;
    std::uint8_t unused9;
    char16_t name[CONSIGN_NAME_UNITS];
    std::int8_t filters[4];
    std::uint32_t count;
    ConsignMarketRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemAgentByNameRecord, name) == 10 && offsetof(sItemAgentByNameRecord, filters) == 112);
static_assert(offsetof(sItemAgentByNameRecord, count) == 116 && offsetof(sItemAgentByNameRecord, rows) == 120);

// 0x207E GP_ITEM_AGENT_SELECT_BY_TYPE.
struct sItemAgentByTypeRecord
{
    std::int32_t page;
    std::int32_t pages;
    std::int8_t kind;
    std::int8_t grade;
    std::int16_t level;
    std::int8_t filters[4];
    std::uint32_t count;
    ConsignMarketRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemAgentByTypeRecord, count) == 16 && offsetof(sItemAgentByTypeRecord, rows) == 20);

// 0x207F GP_ITEM_AGENT_SELECT_BY_ALL.
struct sItemAgentByAllRecord
{
    ConsignSearch search;
    std::uint32_t count;
    ConsignMarketRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemAgentByAllRecord, rows) == 124);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_AGENT_CHECK, sItemAgentCheckRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_OWNER, sItemAgentOwnerRecord,
                  offsetof(sItemAgentOwnerRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_AGENT_INSERT, sItemAgentInsertRecord, offsetof(sItemAgentInsertRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_AGENT_DELETE, sItemAgentDeleteRecord, offsetof(sItemAgentDeleteRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_AGENT_UPDATE, sItemAgentUpdateRecord, offsetof(sItemAgentUpdateRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_AGENT_SELECT, sItemAgentSelectRecord, offsetof(sItemAgentSelectRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_NAME, sItemAgentByNameRecord,
                  offsetof(sItemAgentByNameRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_TYPE, sItemAgentByTypeRecord,
                  offsetof(sItemAgentByTypeRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_ALL, sItemAgentByAllRecord, offsetof(sItemAgentByAllRecord, rows));

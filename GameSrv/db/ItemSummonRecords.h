#pragma once
// Parameter records of the summoning items: the warehouse, the mailbox or the consignment agent opened where the
// character stands, with one unit of its item used (GP_INVENTORY_USE on the record's item); the mailbox and the
// agent come with their first page.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/ConsignRecords.h"
#include "GameSrv/db/PostRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLRecordOf.h"

#pragma pack(push, 1)

// 0x2082: the item as it is after the unit was taken; its count and use mark come back from the use.
struct sItemSummonWarehouseRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
};
static_assert(sizeof(sItemSummonWarehouseRecord) == 52);
static_assert(offsetof(sItemSummonWarehouseRecord, item) == 4);

// 0x2080: the mailbox's page 1 (GP_POST_SELECT's page, pages and total), then the used item.
struct sItemSummonPostRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
    std::int32_t page; // 1
    std::int32_t pages;
    std::int32_t total;
    std::uint32_t count;
    PostRow rows[POST_PAGE_MAILS];
};
static_assert(offsetof(sItemSummonPostRecord, page) == 52 && offsetof(sItemSummonPostRecord, count) == 64);
static_assert(offsetof(sItemSummonPostRecord, rows) == 68);

// 0x2081: the character's consignments, page 1 (GP_ITEM_AGENT_SELECT_BY_OWNER's page and pages), then the used item.
struct sItemSummonAgentRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY item;
    std::int32_t page; // 1
    std::int32_t pages;
    std::uint32_t count;
    ConsignOwnerRow rows[CONSIGN_PAGE_ENTRIES];
};
static_assert(offsetof(sItemSummonAgentRecord, page) == 52 && offsetof(sItemSummonAgentRecord, rows) == 64);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_SUMMON_WAREHOUSE, sItemSummonWarehouseRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_SUMMON_POST, sItemSummonPostRecord, offsetof(sItemSummonPostRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_SUMMON_AGENT, sItemSummonAgentRecord, offsetof(sItemSummonAgentRecord, rows));

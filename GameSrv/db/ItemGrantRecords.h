#pragma once
// Items the database grants without the bag in memory: the internet-cafe gift at the start of billed play
// (0x2084), an NPC's event items (0x2085) and the items of every hour played (0x2086). Their procedures put the
// rows into the cash box; the server logs what came back and tells the client. Shared by the catalogue, the
// posters, their answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLRecordOf.h"

// The gift entries a request carries; only the first ITEM_PC_GIVE_RUN go to the database.
inline constexpr std::uint32_t ITEM_PC_GIVE_MAX_ENTRIES = 30;
inline constexpr std::uint32_t ITEM_PC_GIVE_RUN = 10;
// The rows an event answer carries at most.
inline constexpr std::uint32_t ITEM_GRANT_MAX_ROWS = 30;

// The NPC event kinds: 1 answers success without a call, 2 the NPC's event, 3 the level-up event.
enum class eNpcEventKind : std::uint32_t
{
    None = 1,
    Event = 2,
    LevelUp = 3,
};

#pragma pack(push, 1)

// One gift: the item, its count and seal byte; `added` comes back 1 when the units went onto a row already there.
struct sItemPcGiveEntry
{
    TB_INVENTORY item;
    std::uint8_t added;
};
static_assert(sizeof(sItemPcGiveEntry) == 49);

// 0x2084: each run entry's row comes back into its record.
struct sItemPcGiveRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
    sItemPcGiveEntry entries[ITEM_PC_GIVE_MAX_ENTRIES];
};
static_assert(offsetof(sItemPcGiveRecord, entries) == 8);

// 0x2085: the procedure's result word and the rows it granted.
struct sItemNpcEventRecord
{
    std::uint32_t connectionIdx;
    std::int32_t characterIdx;
    std::uint32_t kind;
    std::int32_t result;
    std::uint32_t count;
    TB_INVENTORY rows[ITEM_GRANT_MAX_ROWS];
};
static_assert(offsetof(sItemNpcEventRecord, count) == 16 && offsetof(sItemNpcEventRecord, rows) == 20);

// 0x2086: the error word and the rows of the hour.
struct sItemTimeEventRecord
{
    std::int32_t characterIdx;
    std::int32_t result;
    std::uint32_t count;
    TB_INVENTORY rows[ITEM_GRANT_MAX_ROWS];
};
static_assert(offsetof(sItemTimeEventRecord, count) == 8 && offsetof(sItemTimeEventRecord, rows) == 12);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_PC_GIVE, sItemPcGiveRecord);
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_NPC_EVENT, sItemNpcEventRecord, offsetof(sItemNpcEventRecord, rows));
SQL_RECORD_LENGTH(SQL_GAME_PROCESS_ITEM_TIME_EVENT, sItemTimeEventRecord, offsetof(sItemTimeEventRecord, rows));

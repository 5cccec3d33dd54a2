#pragma once
// Items taken into the bag (0x2070 from the ground, 0x2071 a quest's reward, 0x2072 a disjoin's results, 0x2073
// handed over by a party member), each through GP_ITEM_GET once per stack the units go to, all in one transaction.
// Shared by the catalogue, the takers, their answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

// Every slot of the bag and the special bag: no take fills more stacks.
inline constexpr std::uint32_t ITEM_GET_MAX_RECORDS = 125;

#pragma pack(push, 1)

// Per record: idx 0 for a new stack (count: its units, value41: its seal byte), else the stored stack that takes
// `count` more units. The procedure answers each record's idx and count as stored.
struct sItemGetRecord
{
    std::int32_t characterIdx;
    std::uint32_t count;
    TB_INVENTORY items[ITEM_GET_MAX_RECORDS];
};
static_assert(offsetof(sItemGetRecord, items) == 8);

// 0x2073: the same records, for the receiver, from the giver.
struct sItemGetPartyGiveRecord
{
    std::int32_t giverIdx;
    std::int32_t characterIdx; // the receiver
    std::uint32_t count;
    TB_INVENTORY items[ITEM_GET_MAX_RECORDS];
};
static_assert(offsetof(sItemGetPartyGiveRecord, items) == 12);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_GET, sItemGetRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_GET_QUEST, sItemGetRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_GET_DISJOINT, sItemGetRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE, sItemGetPartyGiveRecord);

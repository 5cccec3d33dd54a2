#pragma once
// 0x206E: a collection item placed into the album; 0x206F: an album page exchanged for its reward. Each runs its
// steps in one transaction. Shared by the catalogue, the album, its answers and the tests.
#include <cstddef>
#include <cstdint>

#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLRecordOf.h"

// The card positions of one album page.
inline constexpr std::uint32_t ALBUM_PAGE_CARDS = 22;

#pragma pack(push, 1)

// The replaced album record (idx 0: the position was empty) is deleted and answers its use mark. When the bag and
// the album record carry the same idx the row moves to the album slot; otherwise the bag row keeps `bag.count`
// units and a new album row is inserted, whose idx comes back in `album.idx`.
struct sItemCollectRecord
{
    std::int32_t characterIdx;
    TB_INVENTORY bag;
    TB_INVENTORY album;
    TB_INVENTORY replaced;
    std::int32_t result; // 0 when stored
};
static_assert(sizeof(sItemCollectRecord) == 152);
static_assert(offsetof(sItemCollectRecord, album) == 52 && offsetof(sItemCollectRecord, replaced) == 100);

// The reward one unit larger (idx 0: a new stack, its idx answered), then each card with the count it keeps (its
// use mark answered 1 when the row went).
struct sItemCollectChangeRecord
{
    std::int32_t characterIdx;
    std::uint16_t firstCard;
    std::uint16_t lastCard;
    TB_INVENTORY reward;
    std::int32_t result; // 0 when stored
    std::uint32_t count;
    TB_INVENTORY cards[ALBUM_PAGE_CARDS];
};
static_assert(offsetof(sItemCollectChangeRecord, reward) == 8 && offsetof(sItemCollectChangeRecord, result) == 56);
static_assert(offsetof(sItemCollectChangeRecord, cards) == 64);

#pragma pack(pop)

SQL_RECORD(SQL_GAME_PROCESS_ITEM_COLLECT, sItemCollectRecord);
SQL_RECORD(SQL_GAME_PROCESS_ITEM_COLLECT_CHANGE, sItemCollectChangeRecord);

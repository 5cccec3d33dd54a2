/*
 * Places a monster by its regen entry and, in ReleaseCheck, hands it over for revival and takes it
 * out of the world.
 */
#include "GameSrv/world/Monster.h"

#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/world/GridManager.h"

bool cMonster::Init(std::uint32_t id, std::uint32_t monsterIdx, std::uint32_t regenId, std::uint16_t map,
                    std::uint8_t zone)
{
    SetObjectId(id);
    mMonsterIdx = monsterIdx;
    const cMonsterTable* table = MONSTERTABLE;
    const sRegenInfo* regen = table != nullptr ? table->GetRegenInfo(zone, regenId) : nullptr;
    if (regen != nullptr)
    {
        // A nonzero map argument overrides the entry's own map, but the position still comes from
        // the entry.
        SetMapIndex(map != 0 ? map : regen->mMapNumber);
        SetPosition(regen->mX, regen->mY);
    }
    else
        SetMapIndex(map);
    // Map 0 means no place was found, and the caller gets false.
    return GetMapIndex() != 0;
}

std::uint32_t cMonster::Update(std::uint32_t, std::uint32_t)
{
    return 0;
}

bool cMonster::ReleaseCheck()
{
    OBJECTMANAGER->ReviveDeathMonster(this);
    if (cGridManager* grid = GRIDMANAGER)
        grid->RemoveMonster(this);
    // Removal is queued by id, after the grid has let the monster go.
    OBJECTMANAGER->QueueRemoveMonster(GetObjectId());
    return true;
}

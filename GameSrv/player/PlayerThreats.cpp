// What the monsters fighting the player learn of him; those on the grid are told. They may add or drop him from
// their records while they are told, which changes his list: each walk goes over a copy.
#include "GameSrv/player/PlayerThreats.h"

#include <algorithm>

#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
cMonster* MonsterOnGrid(std::uint32_t id)
{
    const cGridManager* grid = GRIDMANAGER;
    return grid != nullptr ? dynamic_cast<cMonster*>(grid->GetMonster(id)) : nullptr;
}
} // namespace

void cPlayerThreats::AddThreatMonster(std::uint32_t monsterId)
{
    if (std::find(mThreatMonsters.begin(), mThreatMonsters.end(), monsterId) == mThreatMonsters.end())
        mThreatMonsters.push_back(monsterId);
}

void cPlayerThreats::ReportHealToEngaged(const ObjectKey& healer, std::uint32_t amount)
{
    if (!IsPlayerType(healer.type))
        return;
    const std::vector<std::uint32_t> engaged = mThreatMonsters;
    for (const std::uint32_t id : engaged)
        if (cMonster* monster = MonsterOnGrid(id))
            monster->AddTakeDamage(healer, amount, 0, eTAKEDAMAGE_HALF);
}

void cPlayerThreats::ForgetEngagedMonsters()
{
    const std::vector<std::uint32_t> engaged = mThreatMonsters;
    for (const std::uint32_t id : engaged)
        if (cMonster* monster = MonsterOnGrid(id))
            monster->Targets().ForgetAttacker(mPlayer.GetObjectId());
}

void cPlayerThreats::ReleaseMonsterThreat()
{
    const std::vector<std::uint32_t> engaged = std::move(mThreatMonsters);
    mThreatMonsters.clear();
    for (const std::uint32_t id : engaged)
        if (cMonster* monster = MonsterOnGrid(id))
            monster->Targets().EraseTakeDamage(mPlayer.GetObjectId());
}

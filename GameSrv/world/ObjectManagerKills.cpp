// The kill commands of game masters and of the quest manager.
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/ObjectManager.h"

// Both cheat kills end here, after their own null check on the monster. The state changes first
// and the HP message follows; without world services the state change still stands and no message
// is sent.
void cObjectManager::KillByCommand(cMonster* monster)
{
    monster->ChangeState(MONSTER_ACTION_DIE);
    const MsgMonsterHP message{{NM_MONSTER, NM_MONSTER_HP}, monster->GetObjectId(), 0, monster->GetMaxHP(), 1};
    if (cWorldServices* game = WorldServices())
        game->Sessions().QuickSendExcept(monster, &message, sizeof(message));
}

void cObjectManager::CheatKillMonster(std::uint32_t id)
{
    cMonster* monster = GetMonster(id);
    if (monster == nullptr)
        return;
    // Set before KillByCommand, because that call switches the monster to the die action at once.
    monster->SetQuietDeath();
    KillByCommand(monster);
}

void cObjectManager::CheatKillMonsterBy(std::uint32_t id, std::uint32_t playerId)
{
    cMonster* monster = GetMonster(id);
    if (monster == nullptr)
        return;
    monster->SetFirstAttacker(playerId);
    KillByCommand(monster);
}

void cObjectManager::CheatKillAround(cBaseObject* player, float range, std::uint8_t onBehalf)
{
    const cGridManager* grid = GRIDMANAGER;
    if (player == nullptr || grid == nullptr)
        return;
    std::vector<std::uint32_t> around;
    grid->GetAroundMonsterList(player, around);
    for (std::uint32_t id : around)
    {
        // The list holds ids, so each is looked up afresh and a monster unregistered by an earlier
        // kill in this loop is skipped.
        cMonster* monster = GetMonster(id);
        if (monster == nullptr || monster->GetMapIndex() != player->GetMapIndex() || monster->GetStateDie())
            continue;
        const float dx = monster->GetX() - player->GetX(), dy = monster->GetY() - player->GetY();
        // Range 0 means no distance limit. Squares are compared to spare a square root: with range
        // 10, offsets 6 and 8 give 100 against 100, so that monster is still killed.
        if (range != 0.0f && dx * dx + dy * dy > range * range)
            continue;
        if (onBehalf == 1)
            CheatKillMonsterBy(id, player->GetObjectId());
        else
            CheatKillMonster(id);
    }
}

void cObjectManager::KillMonster(std::uint32_t id)
{
    if (cMonster* monster = GetMonster(id))
        monster->SetDie();
}

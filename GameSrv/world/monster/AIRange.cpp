/*
 * Gives monster actions their random numbers, reach tests and the choice of a player to attack.
 * The reach tests set up a cRange on the stack for each call, so they share no state. The player
 * scan walks the grid's first and next cursor, drops each player that fails a condition, and
 * measures 3D contact distance last. When a service it needs is missing, a helper answers null or
 * false, so callers must handle that answer.
 */
#include "GameSrv/world/monster/AIRange.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterScript.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/SkillUsePort.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/services/ServerLog.h"
#include "common/Range.h"

namespace
{
constexpr std::uint32_t MAX_SURROUND_LOAD = 100;
constexpr std::uint8_t USER_MONSTER = 3;
} // namespace

std::uint32_t AIRandom()
{
    return static_cast<std::uint32_t>(MonsterRand()) % 32768u;
}

bool Within2D(cBaseObject* a, cBaseObject* b, float range)
{
    cRange reach;
    reach.SetRange(range);
    return reach.InRange(a->GetX(), a->GetY(), b->GetX(), b->GetY());
}

bool Within3D(cBaseObject* a, cBaseObject* b, float range)
{
    cRange reach;
    reach.SetRange(range);
    return reach.InRange(a->GetX(), a->GetY(), a->GetHeight(), b->GetX(), b->GetY(), b->GetHeight());
}

bool WithinPoint2D(cBaseObject* a, float x, float y, float range)
{
    cRange reach;
    reach.SetRange(range);
    return reach.InRange(a->GetX(), a->GetY(), x, y);
}

cBaseObject* FindAttackablePlayer(cMonster* monster, float range, bool hiddenWithThreat)
{
    cGridManager* grid = GRIDMANAGER;
    const cMonsterScript* info = monster != nullptr ? monster->GetMonsterInfo() : nullptr;
    // The object found under the monster's id must be this very monster, so one that has left the
    // grid, or whose id now belongs to another, finds nobody.
    if (grid == nullptr || info == nullptr || grid->GetMonster(monster->GetObjectId()) != monster)
        return nullptr;
    cAIManager* ai = AIMANAGER;
    const cPlayerPort* players = PLAYERPORT;
    if (players == nullptr)
        return nullptr;
    for (cBaseObject* player = grid->GetFirstPlayer(monster, false); player != nullptr;
         player = grid->GetNextPlayer(false))
    {
        // The sum may reach the limit but not pass it: 90 with a load of 10 is accepted, 90 with
        // 11 is skipped.
        if (monster->GetSurroundWeight() + players->MonsterLoad(*player) > MAX_SURROUND_LOAD)
            continue;
        const bool hidden = player->GetConditionState(CONDITION_HIDDEN) != 0;
        // A threat of 0 counts as being on the list, since only negative values fail the test.
        if (hidden && info->mSeeHidden != 1 &&
            !(hiddenWithThreat && monster->Targets().GetThreat(player->GetObjectId()) >= 0))
            continue;
        if (player->GetStateDie())
            continue;
        if (ai == nullptr || !ai->IsPossible(player->GetMapIndex(), player->GetX(), player->GetY(),
                                             player->GetObjectKey()))
            continue;
        if (Within3D(monster, player, GetContactDistance(monster, player, range)))
            return player;
    }
    return nullptr;
}

const cMonsterScript* RecordOrLog(cMonster* monster, const char* missingLine)
{
    const cMonsterScript* info = monster->GetMonsterInfo();
    // Only the log line is written here; the caller must still stop on null.
    if (info == nullptr)
        cServerLog::WriteLog("%s", missingLine);
    return info;
}

bool UsingSkill(cMonster* monster)
{
    const cSkillUsePort* skills = SKILLUSEPORT;
    return skills != nullptr && skills->IsUsingSkill(USER_MONSTER, monster->GetObjectId());
}

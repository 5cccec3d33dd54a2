// Operations of the combat subsystem (death summons) that the monster's actions call. Not built yet: no monster
// is summoned at death.
#include "GameSrv/world/monster/Monster.h"

void cMonster::SummonDeathMonsters()
{
}

void cMonster::AddSummonMonster(std::uint32_t)
{
}

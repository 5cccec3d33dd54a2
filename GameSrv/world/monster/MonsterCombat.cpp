// Operations of the monster's combat subsystem that the monster's own code calls: influences, summon patterns
// and theme hooks. Not built yet: each does nothing so far.
#include "GameSrv/world/monster/Monster.h"

void cMonster::DeleteAllInfluence(std::uint8_t)
{
}

void cMonster::ProcessSummonPatterns(std::uint64_t)
{
}

void cMonster::OnCombatStart()
{
}

void cMonster::OnCombatEnd()
{
}

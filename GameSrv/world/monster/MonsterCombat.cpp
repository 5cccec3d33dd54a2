// Operations of the monster's combat subsystem that the monster's own code calls: the theme hooks. Not built yet:
// each does nothing so far.
#include "GameSrv/world/monster/Monster.h"

void cMonster::OnCombatStart()
{
}

void cMonster::OnCombatEnd()
{
}

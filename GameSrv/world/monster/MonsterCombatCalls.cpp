// Operations of the combat subsystem (attack choice, skill reach) that the monster's actions call.
// Not built yet: no attack is chosen, and a reach stays as the skill gives it.
#include "GameSrv/world/monster/Monster.h"

std::uint32_t cMonster::SelectSkill()
{
    return eMONSTERATTACK_MAX;
}

std::uint32_t cMonster::GetAttackType()
{
    return eMONSTERATTACK_MAX;
}

float cMonster::CalcStatusSkillRange(float range, std::uint8_t)
{
    return range;
}

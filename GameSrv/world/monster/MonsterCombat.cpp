// Operations of the monster's combat subsystem that the monster's own code calls: conditions and influences,
// modes in action, summon patterns, theme hooks and attack timing. Not built yet: each does nothing so far
// (or answers what a monster without conditions, modes or cool times answers).
#include "GameSrv/world/monster/Monster.h"

bool cMonster::IsStopped()
{
    return mConditionState[0] != 0 || mConditionState[3] != 0 || mConditionState[4] != 0;
}

bool cMonster::IsConditionBlocked(std::uint32_t)
{
    return false;
}

void cMonster::DeleteAllInfluence(std::uint8_t)
{
}

void cMonster::ChangeCurrentMode(std::int32_t)
{
}

void cMonster::ProcessMode(std::uint32_t, std::uint64_t)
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

bool cMonster::IsAttackTime(std::uint64_t now)
{
    return now >= mNextAttackTime;
}

std::uint32_t cMonster::GetPhyDodge() const
{
    return 0;
}

std::uint32_t cMonster::GetMagDodge() const
{
    return 0;
}

std::uint32_t cMonster::GetPhyDefence() const
{
    return 0;
}

std::uint32_t cMonster::GetMagDefence() const
{
    return 0;
}

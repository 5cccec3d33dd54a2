#include "GameSrv/skill/SkillManager.h"

bool cSkillManager::Init()
{
    return true;
}

void cSkillManager::Release()
{
}

void cSkillManager::Process(std::uint32_t, std::uint32_t)
{
}

void cSkillManager::CastSkillCancel(const ObjectKey&, std::uint8_t, std::uint8_t)
{
}

void cSkillManager::ErasePlayerSkillInfluence(const ObjectKey&, std::uint32_t, std::uint8_t)
{
}

void cSkillManager::CheckActInfluence(std::uint32_t, cBaseObject*, std::uint32_t)
{
}

void cSkillManager::SendAddSynMsgInfluenceToPlayer(std::uint32_t, std::uint32_t)
{
}

bool cSkillManager::MonsterAttack(std::uint32_t, std::uint32_t, ObjectKey)
{
    return false;
}

bool cSkillManager::IsUsingSkill(std::uint8_t, std::uint32_t) const
{
    return false;
}

std::uint32_t cSkillManager::AddInfluence(cBaseObject*, std::uint32_t)
{
    return 0;
}

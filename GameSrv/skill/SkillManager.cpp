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

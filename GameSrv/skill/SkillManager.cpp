#include "GameSrv/skill/SkillManager.h"

bool cSkillManager::Init()
{
    return true;
}

void cSkillManager::Release()
{
}

#include "GameSrv/skill/SkillManager.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/SkillScript.h"
#include "common/GameThreadCheck.h"

cSkillManager::cSkillManager() = default;
cSkillManager::~cSkillManager() = default;

bool cSkillManager::Init()
{
    mSkillScript = std::make_unique<cSkillScript>();
    if (mSkillScript->Load())
        return true;
    cGameProcess::WriteLog("cSkillManager::Init() - cSkillScript::Load failed: %s",
                           mSkillScript->GetLoadError().c_str());
    return false;
}

void cSkillManager::Release()
{
    mSkillScript.reset();
}

void cSkillManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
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

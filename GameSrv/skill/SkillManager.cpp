#include "GameSrv/skill/SkillManager.h"

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/world/BaseObject.h"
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
    mInfluences.ReleaseAll();
    mSkillScript.reset();
    mPlayerHaveSkillMap.clear();
}

void cSkillManager::Process(std::uint32_t, std::uint32_t accumTime)
{
    AssertGameThread();
    mGameClock = accumTime;
    mInfluences.Process(accumTime);
}

bool cSkillManager::RestorePlayerSkill(std::uint32_t playerId, std::span<const SkillCoolTimeEntry> rows, bool tutorial)
{
    return mPlayerHaveSkillMap[playerId].Restore(rows, tutorial, mGameClock);
}

cHaveSkillObject* cSkillManager::GetPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx)
{
    const auto found = mPlayerHaveSkillMap.find(playerId);
    return found == mPlayerHaveSkillMap.end() ? nullptr : found->second.Find(skillIdx);
}

void cSkillManager::RollBackPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx)
{
    const auto found = mPlayerHaveSkillMap.find(playerId);
    if (found == mPlayerHaveSkillMap.end())
        cGameProcess::WriteLog("cSkillManager::RollBackPlayerHaveSkill pPlayerHaveSkillMap[%d] == NULL", playerId);
    else if (!found->second.RollBack(skillIdx))
        cGameProcess::WriteLog("cSkillManager::RollBackPlayerHaveSkill pHaveSkillObject[%d,%d] == NULL", playerId,
                               skillIdx);
}

std::vector<SkillCoolTimeEntry> cSkillManager::SaveSkillCoolTime(std::uint32_t playerId) const
{
    const auto found = mPlayerHaveSkillMap.find(playerId);
    if (found != mPlayerHaveSkillMap.end())
        return found->second.CoolTimesToSave(mGameClock);
    cGameProcess::WriteLog("cSkillManager::SaveSkillCoolTime pHaveSkillMap==NULL");
    return {};
}

std::vector<SkillHaveEntry> cSkillManager::PlayerHaveSkillList(std::uint32_t playerId) const
{
    const auto found = mPlayerHaveSkillMap.find(playerId);
    return found == mPlayerHaveSkillMap.end() ? std::vector<SkillHaveEntry>{} : found->second.List(mGameClock);
}

void cSkillManager::DeletePlayerHaveSkill(std::uint32_t playerId)
{
    mPlayerHaveSkillMap.erase(playerId);
}

void cSkillManager::CastSkillCancel(const ObjectKey&, std::uint8_t, std::uint8_t)
{
}

void cSkillManager::ErasePlayerSkillInfluence(const ObjectKey& key, std::uint32_t influence, std::uint8_t)
{
    mInfluences.EraseSkillInfluence(key, influence);
    if (cBaseObject* bearer = mInfluenceWorld.Find(key))
        bearer->CalcStatus();
}

void cSkillManager::CheckActInfluence(std::uint32_t, cBaseObject*, std::uint32_t)
{
}

void cSkillManager::SendAddSynMsgInfluenceToPlayer(std::uint32_t connectionKey, std::uint32_t playerId)
{
    mInfluences.SendAddSynMsgInfluenceToPlayer(connectionKey, playerId);
}

bool cSkillManager::MonsterAttack(std::uint32_t, std::uint32_t, ObjectKey)
{
    return false;
}

bool cSkillManager::IsUsingSkill(std::uint8_t, std::uint32_t) const
{
    return false;
}

bool cSkillManager::AddInfluence(cBaseObject* object, std::uint32_t influenceIdx)
{
    return object != nullptr &&
           mInfluences.AddInfluence(object->GetObjectKey(), object->GetObjectKey(), influenceIdx, 0, 1);
}

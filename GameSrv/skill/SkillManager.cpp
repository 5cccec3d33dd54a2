/*
 * Keeps the players' learned skills with their cool times, and passes skill uses, influences and
 * monster attacks on to the objects that carry them out. Init loads the tables, and Process then
 * runs as the frame step: it stores the game clock and moves the uses and influences on. A learn
 * or a grant is checked against TABLES first, then written to mPlayerHaveSkillMap, then takes
 * effect through SkillLearned, and can still be rolled back afterwards. The map is keyed by player
 * id, and its cool times are started, listed and saved against mGameClock.
 */
#include "GameSrv/skill/SkillManager.h"

#include <chrono>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/data/TutorialSkillScript.h"
#include "GameSrv/skill/MonsterAttack.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/services/ServerLog.h"
#include "common/GameThreadCheck.h"

namespace
{
// The learn and cool-time rules read from the loaded skill tables.
class cLoadedSkillTables final : public cSkillLearnTable, public cSkillCoolTimeRules
{
public:
    // TABLES holds no state and can be asked while no script is loaded, so the script pointer is
    // tested on each call. Without a script a skill simply reads as unknown, and the callers
    // handle that null.
    const sPlayerSkill* Skill(std::uint32_t skillIdx) const override
    {
        return SKILLSCRIPT ? SKILLSCRIPT->GetPlayerSkill(skillIdx) : nullptr;
    }
    bool IsClassSkill(std::uint32_t classKey, std::uint32_t job) const override
    {
        return SKILLSCRIPT && SKILLSCRIPT->IsClassSkill(classKey, job);
    }
    // Which column of the skill row holds its cool-time group is not known: no skill shares its cool time.
    std::optional<std::uint32_t> CoolTimeGroup(std::uint32_t skillIdx) const override
    {
        return Skill(skillIdx) ? std::optional<std::uint32_t>(0) : std::nullopt;
    }
    // Gives 0 for a missing skill, step or row array as well as for a step without a cool time.
    // With mStepCount 5, steps 0 to 4 are read and step 5 gives 0.
    std::uint32_t StepCoolTime(std::uint32_t skillIdx, std::uint8_t step) const override
    {
        const sPlayerSkill* skill = Skill(skillIdx);
        return skill && step < skill->mStepCount && skill->mSteps ? SkillStepCoolTime(skill->mSteps[step]) : 0;
    }
};

const cLoadedSkillTables TABLES;

// The level a learn is checked against: on a PvP server the one the character had before the server's cap.
std::uint8_t LearnLevel(cPlayer& player)
{
    // With an uncapped level of 80 and a current level of 50, the result is 80 on a PvP server and
    // 50 elsewhere. An uncapped level of 0 counts as not set and falls back to the current level,
    // as do absent world services.
    const cWorldServices* game = WorldServices();
    if (game && game->GetServerType() == _E_ST_ID_PVP_ && player.Character().GetUncappedLevel() != 0)
        return player.Character().GetUncappedLevel();
    return player.GetLevel();
}
} // namespace

// Both are defaulted here and not in the header, because the header only forward-declares
// cSkillScript and std::unique_ptr needs the complete type to delete it.
cSkillManager::cSkillManager() = default;
cSkillManager::~cSkillManager() = default;

// Stops at the first table that fails to load, so the drama tables are not tried after a failed
// skill script. A failed script stays in mSkillScript, because its error text is read from it,
// until Release or another Init replaces it.
bool cSkillManager::Init()
{
    mSkillScript = std::make_unique<cSkillScript>();
    if (!mSkillScript->Load())
    {
        cServerLog::WriteLog("cSkillManager::Init() - cSkillScript::Load failed: %s",
                               mSkillScript->GetLoadError().c_str());
        return false;
    }
    if (mDramas.Load())
        return true;
    cServerLog::WriteLog("cSkillManager::Init() - cDramaturgyScript::Load failed");
    return false;
}

void cSkillManager::Release()
{
    // The live uses and influences are released while the skill tables still exist; mSkillScript
    // is dropped only after them.
    mUses.ReleaseAll();
    mInfluences.ReleaseAll();
    mSkillScript.reset();
    mPlayerHaveSkillMap.clear();
}

void cSkillManager::Process(std::uint32_t frameTime, std::uint32_t accumTime)
{
    AssertGameThread();
    // Set before the passes, so that whatever calls back into this class during them gets this
    // frame's time and not the last one's.
    mGameClock = accumTime;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    mUses.ProcessUses(frameTime, accumTime);
    const Clock::time_point used = Clock::now();
    mInfluences.Process(accumTime);
    const Clock::time_point influenced = Clock::now();
    // The second half of the uses' work waits for the influence pass, and the deletes come last,
    // so a use marked for deletion is still in the registry during the earlier passes.
    mUses.ProcessHPUpdates();
    mUses.ProcessDeletes();
    const auto ns = [](Clock::duration d) {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    };
    // The uses' share is the time before the influence pass plus the time after it. With marks at
    // 0, 300 and 500 ns and the end at 600, uses gets 300 + 100 = 400 and influences gets 200.
    mPassTimes = {ns(used - start) + ns(Clock::now() - influenced), ns(influenced - used)};
}

void cSkillManager::AddTutorialHaveSkill(std::uint32_t playerId)
{
    const cTutorialSkillScript* tutorial = TUTORIALSKILLSCRIPT;
    if (tutorial == nullptr)
        return;
    // The script counts levels from 1 and the learned skills count steps from 0, so level 3 is
    // inserted as step 2. Level 0 also becomes step 0, where a plain subtraction would go below
    // zero. The cool time passed is 0.
    for (const TutorialSkillRecord& skill : tutorial->GetSkills())
        mPlayerHaveSkillMap[playerId].Insert(skill.mSkillIndex, skill.mLevel > 0 ? skill.mLevel - 1 : 0, 0,
                                             mGameClock);
}

bool cSkillManager::RestorePlayerSkill(std::uint32_t playerId, std::span<const SkillCoolTimeEntry> rows, bool tutorial)
{
    // Indexing creates the player's entry even when there are no rows, so after this call the
    // other methods find a map for him.
    return mPlayerHaveSkillMap[playerId].Restore(rows, tutorial, mGameClock);
}

cHaveSkillObject* cSkillManager::GetPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx)
{
    // Looks up with find, since indexing would leave an empty entry behind for any id that is
    // merely asked about.
    const auto found = mPlayerHaveSkillMap.find(playerId);
    return found == mPlayerHaveSkillMap.end() ? nullptr : found->second.Find(skillIdx);
}

bool cSkillManager::NeedAddPlayerHaveSkill(std::uint32_t skillIdx, std::uint8_t step, std::uint16_t& points) const
{
    const sPlayerSkill* skill = TABLES.Skill(skillIdx);
    if (!skill)
    {
        cServerLog::WriteLog("cSkillManager::NeedAddPlayerHaveSkill pSkillInfo==NULL");
        return false;
    }
    if (step >= skill->mStepCount)
    {
        cServerLog::WriteLog("cSkillManager::NeedAddPlayerHaveSkill pSkillInfo->mStepCount ERR");
        return false;
    }
    if (!skill->mSteps)
    {
        cServerLog::WriteLog("cSkillManager::NeedAddPlayerHaveSkill pSkillStep==NULL");
        return false;
    }
    // The only place that writes points: after a false result the caller's variable still holds
    // its old value.
    points = SkillStepPoints(skill->mSteps[step]);
    return true;
}

eSkillLearnCode cSkillManager::AddPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step,
                                                  std::uint32_t coolTime)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(playerId) : nullptr;
    if (!player)
    {
        cServerLog::WriteLog("AddPlayerHaveSkill - playerIdx[%d]", playerId);
        return eSkillLearnCode::NO_PLAYER;
    }
    // A player without an entry is checked with a null skill set. The entry is created only once
    // the checks have passed, so a refused learn leaves the map untouched.
    const auto found = mPlayerHaveSkillMap.find(playerId);
    const SkillLearner learner{player->Character().GetCharacterRecord().classGroup,
                               static_cast<std::uint32_t>(player->Character().GetCharacterRecord().job), LearnLevel(*player)};
    const eSkillLearnCode code = CheckSkillLearn(TABLES, learner,
                                                 found == mPlayerHaveSkillMap.end() ? nullptr : &found->second,
                                                 skillIdx, step);
    if (code != eSkillLearnCode::DONE)
        return code;
    // Learn can still refuse after the table checks. Its result is cast straight to
    // eSkillLearnCode, so the two sets of values must stay numerically equal.
    const auto learned = static_cast<eSkillLearnCode>(
        mPlayerHaveSkillMap[playerId].Learn(playerId, skillIdx, step, coolTime, mGameClock));
    if (learned == eSkillLearnCode::DONE)
        SkillLearned(*player, skillIdx);
    return learned;
}

eSkillCheatCode cSkillManager::AddPlayerHaveSkillByCheat(std::uint32_t playerId, std::uint32_t skillIdx,
                                                         std::uint8_t step, std::uint32_t coolTime,
                                                         std::uint8_t& heldLevel)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(playerId) : nullptr;
    if (!player)
    {
        cServerLog::WriteLog("AddPlayerHaveSkillByCheat - playerIdx[%d]", playerId);
        return eSkillCheatCode::NO_PLAYER;
    }
    // A grant passes the current level, not the uncapped one that LearnLevel can give to a normal
    // learn.
    const SkillLearner learner{player->Character().GetCharacterRecord().classGroup,
                               static_cast<std::uint32_t>(player->Character().GetCharacterRecord().job), player->GetLevel()};
    const eSkillCheatCode code = CheckSkillCheat(TABLES, learner, skillIdx, step);
    if (code != eSkillCheatCode::DONE)
        return code;
    // heldLevel is written only on this path. The caller has to keep it and hand it to
    // RollBackPlayerHaveSkillByCheat, which needs it to tell a new skill from a raised one.
    heldLevel = mPlayerHaveSkillMap[playerId].Grant(skillIdx, step, coolTime, mGameClock);
    SkillLearned(*player, skillIdx);
    return eSkillCheatCode::DONE;
}

void cSkillManager::RollBackPlayerHaveSkillByCheat(std::uint32_t playerId, std::uint32_t skillIdx,
                                                   std::uint8_t heldLevel)
{
    const auto found = mPlayerHaveSkillMap.find(playerId);
    if (found != mPlayerHaveSkillMap.end())
        found->second.Ungrant(skillIdx, heldLevel);
}

void cSkillManager::SkillLearned(cPlayer& player, std::uint32_t skillIdx)
{
    // Runs after the map holds the new step, because PassiveSkillAdds reads the passive bonuses
    // from that map. A skill that is not passive skips the status calculation, but its aura is
    // ended all the same.
    const sPlayerSkill* skill = TABLES.Skill(skillIdx);
    if (skill && SkillType(*skill) == SKILL_TYPE_PASSIVE)
        player.CalcStatus();
    mInfluences.AuraInfluenceOff(player.GetCharacterIdx(), skillIdx);
}

void cSkillManager::AddSkillReset(std::uint32_t playerId, std::uint32_t skillIdx, std::uint8_t step)
{
    if (!mPlayerHaveSkillMap[playerId].Insert(skillIdx, step, 0, mGameClock))
        cServerLog::WriteLog("AddSkillReset[%d,%d,%d] - mPlayerHaveSkillMap.Insert error", playerId, skillIdx, step);
}

void cSkillManager::UpdateSkillCoolTime(const ObjectKey& user, std::uint32_t skillIdx, std::uint8_t step, float speed)
{
    // Monsters have no entry in the learned-skill map, so other user types leave silently, without
    // a log line.
    if (!IsPlayerType(user.type))
        return;
    const sPlayerSkill* skill = TABLES.Skill(skillIdx);
    if (!skill)
    {
        cServerLog::WriteLog("cSkillManager::UpdateSkillCoolTime pSkillInfo[%d]==NULL", skillIdx);
        return;
    }
    if (step >= skill->mStepCount)
    {
        cServerLog::WriteLog("cSkillManager::UpdateSkillCoolTime pSkillInfo->mStepCount[%d] ERR", skill->mStepCount);
        return;
    }
    const std::uint32_t playerId = user.id;
    const auto found = mPlayerHaveSkillMap.find(playerId);
    // The end test must come first, since Find is called through the iterator. Once both tests
    // pass, StartCoolTime works on a skill the player really holds.
    if (found == mPlayerHaveSkillMap.end() || !found->second.Find(skillIdx))
    {
        cServerLog::WriteLog("cSkillManager::UpdateSkillCoolTime GetPlayerHaveSkill[%d,%d]", playerId, skillIdx);
        return;
    }
    // TABLES serves here as the cool-time rules: it supplies the step's cool time and the group by
    // which other skills would be started too.
    found->second.StartCoolTime(skillIdx, step, speed, mGameClock, TABLES);
}

void cSkillManager::RollBackPlayerHaveSkill(std::uint32_t playerId, std::uint32_t skillIdx)
{
    const auto found = mPlayerHaveSkillMap.find(playerId);
    if (found == mPlayerHaveSkillMap.end())
        cServerLog::WriteLog("cSkillManager::RollBackPlayerHaveSkill pPlayerHaveSkillMap[%d] == NULL", playerId);
    else if (!found->second.RollBack(skillIdx))
        cServerLog::WriteLog("cSkillManager::RollBackPlayerHaveSkill pHaveSkillObject[%d,%d] == NULL", playerId,
                               skillIdx);
}

std::vector<SkillCoolTimeEntry> cSkillManager::SaveSkillCoolTime(std::uint32_t playerId) const
{
    const auto found = mPlayerHaveSkillMap.find(playerId);
    if (found != mPlayerHaveSkillMap.end())
        return found->second.CoolTimesToSave(mGameClock);
    cServerLog::WriteLog("cSkillManager::SaveSkillCoolTime pHaveSkillMap==NULL");
    return {};
}

std::vector<SkillHaveEntry> cSkillManager::PlayerHaveSkillList(std::uint32_t playerId) const
{
    const auto found = mPlayerHaveSkillMap.find(playerId);
    return found == mPlayerHaveSkillMap.end() ? std::vector<SkillHaveEntry>{} : found->second.List(mGameClock);
}

std::vector<StatusPlusAdd> cSkillManager::PassiveSkillAdds(std::uint32_t playerId, std::uint32_t weaponKind,
                                                           std::uint16_t armourKinds)
{
    std::vector<StatusPlusAdd> adds;
    // The list is a copy returned by value, so the loop does not depend on the map staying
    // unchanged. A skill with a missing row or step is logged and skipped, and the remaining
    // passives still count.
    for (const SkillHaveEntry& learned : PlayerHaveSkillList(playerId))
    {
        const std::uint32_t skillIdx = learned.skillIdx;
        const std::uint8_t level = learned.step;
        const sPlayerSkill* skill = TABLES.Skill(skillIdx);
        if (!skill)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcPlayerStatusSkillPassiveAdd pSkillInfo == NULL [%d,%d]",
                                 playerId, skillIdx);
            continue;
        }
        if (SkillType(*skill) != SKILL_TYPE_PASSIVE)
            continue;
        const sSkillStep* step = SkillStepAt(*skill, level);
        if (!step)
        {
            cServerLog::WriteLog("cStatusCalc_Server::CalcPlayerStatusSkillPassiveAdd pSkillStep == NULL[%d,%d]",
                                 skillIdx, level);
            continue;
        }
        AddPassiveStepStatus(*skill, *step, weaponKind, armourKinds, adds);
    }
    return adds;
}

void cSkillManager::DeletePlayerHaveSkill(std::uint32_t playerId)
{
    mPlayerHaveSkillMap.erase(playerId);
}

void cSkillManager::ResetPlayerHaveSkill(std::uint32_t playerId)
{
    // The delete has to come first: Insert refuses a skill that is already held, so the basic
    // skill would otherwise keep its old step. Afterwards the player holds just that skill, at
    // step 0 and without a cool time.
    DeletePlayerHaveSkill(playerId);
    AddSkillReset(playerId, cPlayerHaveSkills::BASIC_SKILL, 0);
}

void cSkillManager::CastSkillCancel(const ObjectKey& key, std::uint8_t flag, std::uint32_t kind)
{
    mUses.CastSkillCancel(key, flag, kind);
}

void cSkillManager::ChannelingSkillCancel(const ObjectKey& key, std::uint8_t flag, std::uint32_t kind,
                                          std::uint8_t duelEnded)
{
    mUses.ChannelingSkillCancel(key, flag, kind, duelEnded);
}

void cSkillManager::ErasePlayerSkillInfluence(const ObjectKey& key, std::uint32_t influence, std::uint8_t)
{
    // The influence is erased before the status is calculated, so the new status no longer
    // contains it. The bearer may not be found in the world, and then only the erase takes place.
    mInfluences.EraseSkillInfluence(key, influence);
    if (cBaseObject* bearer = mInfluenceWorld.Find(key))
        bearer->CalcStatus();
}

void cSkillManager::CheckActInfluence(std::uint32_t trigger, cBaseObject* player, cBaseObject* target)
{
    mActInfluences.CheckActInfluence(trigger, player, target);
}

void cSkillManager::CheckSkillActInfluence(std::uint32_t activeIdx, cBaseObject* player, cBaseObject* target)
{
    mActInfluences.CheckSkillActInfluence(activeIdx, player, target);
}

void cSkillManager::SendAddSynMsgInfluenceToPlayer(std::span<const cBaseObject* const> viewers, std::uint32_t playerId)
{
    mInfluences.SendAddSynMsgInfluenceToPlayer(viewers, playerId);
}

bool cSkillManager::MonsterAttack(std::uint32_t monsterId, std::uint32_t attackType, ObjectKey target)
{
    return StartMonsterAttack(mUses, mDramas, monsterId, attackType, target, mGameClock);
}

bool cSkillManager::IsUsingSkill(std::uint8_t userType, std::uint32_t userId) const
{
    return mUses.IsUsingSkill({userType, userId});
}

bool cSkillManager::AddInfluence(cBaseObject* object, std::uint32_t influenceIdx)
{
    // The object's key is passed twice, as it is both caster and bearer. A null object counts as
    // refused and its key is not read.
    return object != nullptr &&
           mInfluences.AddInfluence(object->GetObjectKey(), object->GetObjectKey(), influenceIdx, 0, 1);
}

// The monster's choice of attack: the forced or mode-chosen attack, else a weighted draw among its ready attacks
// that favours damage per second and a reach that fits the distance; then the target the attack's target mode
// asks for; and the attacks' cool times and the pause between attacks.
#include <algorithm>
#include <cmath>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/world/ObjectState.h"
#include "GameSrv/world/PlayerPort.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/monster/MonsterClock.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// The two hit point rules HPRuleAllows enforces, as strict upper limits in percent of maximum hit
// points; a skill with a different rule number is not limited by hit points.
constexpr std::uint32_t HP_RULE_BELOW_40 = 1;
constexpr std::uint32_t HP_RULE_BELOW_80 = 2;
// The pause every attack adds to the next attack time.
constexpr std::uint64_t ATTACK_PAUSE_MS = 500;

// Modes 1 to 3 work without the record of who damaged the monster; the modes from 11 up choose
// among the players in that record. SelectSkillTarget refuses a number not listed here.
enum eTargetMode : std::uint32_t
{
    TARGET_SELF = 1,
    TARGET_CURRENT = 2,
    TARGET_ALLY_IN_FIGHT = 3,
    TARGET_FARTHEST = 11,
    TARGET_RANDOM = 12,
    TARGET_SECOND_THREAT = 21,
    TARGET_THIRD_THREAT = 22,
    TARGET_LOWEST_THREAT = 23,
    TARGET_HIGHEST_MAX_HP = 31,
    TARGET_LOWEST_MAX_HP = 32,
};

// Without a player port the movement state can't be read, so the target counts as standing still.
bool IsMovingPlayer(cBaseObject* object)
{
    const cPlayerPort* players = PLAYERPORT;
    return IsPlayerType(object->GetObjectType()) && players != nullptr &&
           players->State(*object) == eOBJECT_STATE_MOVE;
}

float Distance2D(const cBaseObject& a, const cBaseObject& b)
{
    return std::hypot(a.GetX() - b.GetX(), a.GetY() - b.GetY());
}

// A range of 0 means no limit; a distance exactly equal to the range still counts as within it.
bool WithinAssist(const cBaseObject& monster, const cBaseObject& other, std::uint32_t range)
{
    return range == 0 || Distance2D(monster, other) <= static_cast<float>(range);
}

// A copy of one damage record with its player already looked up, so that the threat modes can sort
// the list without touching the damage map. The pointer is borrowed and used only within one
// selection.
struct Candidate
{
    cBaseObject* player;
    std::uint32_t threat;
};
} // namespace

// Works down a fixed order in which the first case that applies decides: no live target, trial,
// forced attack, mode-chosen attack, weighted draw. The call has side effects: it can change the
// target and mCurrentAttackType, and mCurrentAttackType may already be set when the target step
// then answers eMONSTERATTACK_MAX.
std::uint32_t cMonsterCombat::SelectSkill()
{
    cBaseObject* target = mMonster.GetTarget();
    if (target == nullptr || target->GetStateDie())
    {
        mCurrentAttackType = eMONSTERATTACK_MAX;
        return eMONSTERATTACK_MAX;
    }
    // A trial monster uses attack 0 at once, with no skill lookup and no change of target.
    if (mMonster.mTrial == 1)
        return 0;
    const auto classIdx = static_cast<std::uint32_t>(mMonster.GetClassIdx());
    // The forced and mode-chosen paths return before the stun, sleep, cool time, MP and hit point
    // checks, which hold back only the weighted draw. A preset attack without a skill record ends
    // the selection instead of falling through to the next case.
    if (mForcedNextAttack != eMONSTERATTACK_MAX)
    {
        const sMonsterSkill* skill = GetMonsterSkill(mForcedNextAttack);
        if (skill == nullptr)
            return eMONSTERATTACK_MAX;
        if (MonsterSkillTargetMode(*skill) == TARGET_CURRENT && !IsPlayerType(target->GetObjectType()))
            mMonster.mTargets.SelectNextTarget();
        return SelectSkillTarget(classIdx, mForcedNextAttack);
    }
    // While the target is a moving player the mode's choice is passed over but kept, and the
    // weighted draw decides this time.
    if (mModeChosenAttack != eMONSTERATTACK_MAX && !IsMovingPlayer(target))
    {
        const sMonsterSkill* skill = GetMonsterSkill(mModeChosenAttack);
        if (skill == nullptr)
            return eMONSTERATTACK_MAX;
        if (MonsterSkillTargetMode(*skill) == TARGET_CURRENT && target->GetObjectType() == eOBJECTTYPE_MONSTER)
            mMonster.mTargets.SelectNextTarget();
        mCurrentAttackType = mModeChosenAttack;
        return SelectSkillTarget(classIdx, mCurrentAttackType);
    }

    if (mMonster.mConditionState[CONDITION_STUN] != 0 || mMonster.mConditionState[CONDITION_SLEEP] != 0)
    {
        mCurrentAttackType = eMONSTERATTACK_MAX;
        return eMONSTERATTACK_MAX;
    }
    const std::uint64_t now = MonsterNow();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> weights;
    std::uint32_t total = 0;
    for (std::uint32_t attack = 0; attack < eMONSTERATTACK_MAX; ++attack)
    {
        // A slot is ready from the very millisecond its cool time names, since only a later time
        // skips it.
        if ((mAttackSlots & (1u << attack)) == 0 || mAttackCoolTimes[attack] > now)
            continue;
        const sMonsterSkill* skill = GetMonsterSkill(attack);
        if (skill == nullptr)
        {
            cServerLog::WriteLog("Monster::SelectSkill pMonsterSkillScript[%d,%d] == NULL", classIdx, attack);
            continue;
        }
        // A script weight of 0 takes the attack out of the draw entirely, however good its damage
        // or reach would be.
        if (mMonster.IsSkillBlocked(skill->mAttributeType, attack) || !HPRuleAllows(MonsterSkillHPRule(*skill)) ||
            mMonster.mMP < MonsterSkillMPCost(*skill) || MonsterSkillWeight(*skill) == 0)
            continue;
        // The result can be 0 for an attack that fits badly; it still enters the list, but
        // DrawAttack can't pick it because its draw starts at 1.
        const std::uint32_t weight = CalcSkillWeight(target, attack, MonsterSkillWeight(*skill));
        total += weight;
        weights.emplace_back(attack, weight);
    }
    // Also keeps DrawAttack from taking a remainder by zero.
    if (total == 0)
        return eMONSTERATTACK_MAX;
    const std::uint32_t winner = DrawAttack(weights, total);
    if (winner != eMONSTERATTACK_MAX)
        mCurrentAttackType = winner;
    return SelectSkillTarget(classIdx, mCurrentAttackType);
}

// Walks the list and takes each weight off the draw until one covers what is left. With weights
// 30, 50 and 20 (total 100) and a random 44, r is 45: 30 is too small and leaves 15, which 50
// covers, so the second attack wins. The total must be the sum of the weights, or the odds shift
// or the list runs out.
std::uint32_t cMonsterCombat::DrawAttack(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& weights,
                                         std::uint32_t total)
{
    std::uint32_t r = static_cast<std::uint32_t>(MonsterRand()) % total + 1;
    for (const auto& [attack, weight] : weights)
    {
        if (weight >= r)
            return attack;
        r -= weight;
    }
    return eMONSTERATTACK_MAX;
}

bool cMonsterCombat::HPRuleAllows(std::uint32_t rule)
{
    if (rule != HP_RULE_BELOW_40 && rule != HP_RULE_BELOW_80)
        return true;
    const std::uint32_t maximum = mMonster.GetMaxHP();
    if (maximum == 0)
    {
        cServerLog::WriteLog(rule == HP_RULE_BELOW_40 ? "0 divide 3" : "0 divide 4");
        return false;
    }
    // Multiplies in 64 bits so that large hit points can't wrap, and rounds down: 399 of 1000
    // gives 39 and passes the 40 rule, 400 of 1000 gives 40 and does not.
    const std::uint64_t percent = static_cast<std::uint64_t>(mMonster.mHP) * 100 / maximum;
    return percent < (rule == HP_RULE_BELOW_40 ? 40u : 80u);
}

// Adds average damage per second and the script's bonus, then takes off a tenth of the gap between
// distance and reach. Damage 100 to 200 over a 2000 ms cycle gives 75; at distance 250 with reach
// 50 the misfit is 20, so a bonus of 30 makes 85. A cycle time of 0 yields 0, which avoids the
// division by zero.
std::uint32_t cMonsterCombat::CalcSkillWeight(cBaseObject* target, std::uint32_t attackType, std::uint32_t bonus)
{
    if (target == nullptr)
        return 0;
    const sMonsterSkill* skill = GetMonsterSkill(attackType);
    if (skill == nullptr || MonsterSkillCycleTime(*skill) == 0)
        return 0;
    const float perSecond =
        (static_cast<float>(MonsterSkillMinimum(*skill)) + static_cast<float>(MonsterSkillMaximum(*skill))) / 2.0f /
        (static_cast<float>(MonsterSkillCycleTime(*skill)) / 1000.0f);
    // The gap counts the same both ways: standing too close for a long-reach attack costs as much
    // as standing too far for a short one.
    const float misfit = std::fabs((Distance2D(mMonster, *target) - skill->mRange) / 10.0f);
    const float weight = perSecond - misfit + static_cast<float>(bonus);
    // Negative sums must be cut off before the cast, because converting a negative float to an
    // unsigned integer is undefined.
    return weight < 0.0f ? 0 : static_cast<std::uint32_t>(weight);
}

// Answers the attack type when a target fits and eMONSTERATTACK_MAX when none does; on the failing
// paths the target stays as it was.
std::uint32_t cMonsterCombat::SelectSkillTarget(std::uint32_t classIdx, std::uint32_t attackType)
{
    const cSkillScript* skills = SKILLSCRIPT;
    const sMonsterSkill* skill = skills != nullptr ? skills->GetSkill(classIdx, attackType) : nullptr;
    if (skill == nullptr)
        return eMONSTERATTACK_MAX;
    const std::uint32_t mode = MonsterSkillTargetMode(*skill);
    // Without monster info the range becomes 0, which WithinAssist reads as unlimited.
    const std::uint32_t assist = mMonster.mpMonsterInfo != nullptr ? mMonster.mpMonsterInfo->mAggroRange : 0;
    switch (mode)
    {
    case TARGET_SELF:
        mMonster.SetTarget(eOBJECTTYPE_MONSTER, mMonster.GetObjectId());
        return attackType;
    case TARGET_CURRENT:
        // An earlier self or ally attack can leave a monster as the target, so an attack on the
        // current target first moves on to the next one.
        if (const ObjectKey* key = mMonster.GetTargetKey(); key->type == eOBJECTTYPE_MONSTER)
            mMonster.mTargets.SelectNextTarget();
        return attackType;
    case TARGET_ALLY_IN_FIGHT:
        return SelectAllyInFight(assist) ? attackType : eMONSTERATTACK_MAX;
    case TARGET_FARTHEST:
    case TARGET_RANDOM:
    case TARGET_SECOND_THREAT:
    case TARGET_THIRD_THREAT:
    case TARGET_LOWEST_THREAT:
    case TARGET_HIGHEST_MAX_HP:
    case TARGET_LOWEST_MAX_HP:
        break;
    default:
        return eMONSTERATTACK_MAX;
    }
    // With no damage recorded even the modes that keep their target fail; keeping it applies only
    // when records exist but no player in them qualifies.
    if (mMonster.mTargets.mTakeDamageMap.count == 0)
        return eMONSTERATTACK_MAX;

    std::vector<Candidate> candidates;
    const cGridManager* grid = GRIDMANAGER;
    // Players the grid can't find are dropped, and a missing grid leaves the list empty.
    for (PerNode* node = mMonster.mTargets.mTakeDamageMap.head; node != nullptr && grid != nullptr; node = node->next)
    {
        const auto* record = static_cast<const TakeDamageRecord*>(node);
        cBaseObject* player = grid->GetPlayer(record->key);
        if (player != nullptr && WithinAssist(mMonster, *player, assist))
            candidates.push_back({player, record->threat});
    }
    // Modes that keep the current target when nobody qualifies.
    const bool keepsTarget = mode == TARGET_FARTHEST || mode == TARGET_HIGHEST_MAX_HP || mode == TARGET_LOWEST_MAX_HP;
    // Past this point the list has at least one entry, which the remainder, the size() - 1 and the
    // element searches below rely on.
    if (candidates.empty())
        return keepsTarget ? attackType : eMONSTERATTACK_MAX;

    cBaseObject* chosen = nullptr;
    const auto byThreatDescending = [](const Candidate& a, const Candidate& b) { return a.threat > b.threat; };
    switch (mode)
    {
    case TARGET_FARTHEST:
        chosen = std::max_element(candidates.begin(), candidates.end(), [this](const Candidate& a, const Candidate& b) {
                     return Distance2D(mMonster, *a.player) < Distance2D(mMonster, *b.player);
                 })->player;
        break;
    case TARGET_RANDOM:
        chosen = candidates[static_cast<std::size_t>(MonsterRand()) % candidates.size()].player;
        break;
    case TARGET_SECOND_THREAT:
    case TARGET_THIRD_THREAT:
    {
        std::stable_sort(candidates.begin(), candidates.end(), byThreatDescending);
        // Index in the order of falling threat, capped at the last entry: with threats 90 and 50
        // the third-threat mode wants index 2 but gets 1, the player with 50. A lone candidate is
        // chosen in both modes.
        const std::size_t wanted = mode == TARGET_SECOND_THREAT ? 1 : 2;
        chosen = candidates[std::min(wanted, candidates.size() - 1)].player;
        break;
    }
    case TARGET_LOWEST_THREAT:
        chosen = std::min_element(candidates.begin(), candidates.end(),
                                  [](const Candidate& a, const Candidate& b) { return a.threat < b.threat; })
                     ->player;
        break;
    case TARGET_HIGHEST_MAX_HP:
    case TARGET_LOWEST_MAX_HP:
    {
        const bool highest = mode == TARGET_HIGHEST_MAX_HP;
        // One search serves both modes by turning the comparison round, so among equal maximum hit
        // points the first in the list wins either way.
        chosen = std::min_element(candidates.begin(), candidates.end(),
                                  [highest](const Candidate& a, const Candidate& b) {
                                      return highest ? a.player->GetMaxHP() > b.player->GetMaxHP()
                                                     : a.player->GetMaxHP() < b.player->GetMaxHP();
                                  })->player;
        break;
    }
    default:
        break;
    }
    mMonster.SetTarget(eOBJECTTYPE_PLAYER, chosen->GetObjectId());
    return attackType;
}

// An ally counts as fighting when it is alive and has damage records of its own. One is drawn at
// random with equal odds; when none qualifies the target is left alone.
bool cMonsterCombat::SelectAllyInFight(std::uint32_t assist)
{
    const cGridManager* grid = GRIDMANAGER;
    const cObjectManager* objects = OBJECTMANAGER;
    if (grid == nullptr || objects == nullptr)
        return false;
    std::vector<std::uint32_t> around;
    grid->GetAroundMonsterList(&mMonster, around);
    std::vector<cMonster*> allies;
    for (std::uint32_t id : around)
    {
        cMonster* other = objects->GetMonster(id);
        if (other != nullptr && !other->GetStateDie() && other->Targets().GetTakeDamageCount() > 0 &&
            WithinAssist(mMonster, *other, assist))
            allies.push_back(other);
    }
    if (allies.empty())
        return false;
    mMonster.SetTarget(eOBJECTTYPE_MONSTER,
                       allies[static_cast<std::size_t>(MonsterRand()) % allies.size()]->GetObjectId());
    return true;
}

void cMonsterCombat::SetCoolTime(std::uint32_t attackType)
{
    const sMonsterSkill* skill = GetMonsterSkill(attackType);
    if (skill == nullptr)
    {
        cServerLog::WriteLog("monster coolTime error - script MonClassIdx[%d], attackType[%d]",
                               mMonster.GetClassIdx(), attackType);
        return;
    }
    const std::uint64_t ready = MonsterNow() + MonsterSkillCoolTime(*skill);
    // Attack types from eMONSTERATTACK_MAX up keep their cool times with the modes. Testing this
    // first keeps the shift and the slot array index in range; a slot missing from the mask is
    // ignored.
    if (attackType >= eMONSTERATTACK_MAX)
        mMonster.mModes.mModeSkillCoolTimes[attackType] = ready;
    else if ((mAttackSlots & (1u << attackType)) != 0)
        mAttackCoolTimes[attackType] = ready;
}

void cMonsterCombat::SetAttackTime(std::uint64_t time)
{
    mNextAttackTime = time + ATTACK_PAUSE_MS;
}

bool cMonsterCombat::IsAttackTime(std::uint64_t now)
{
    // The limit is inclusive: after SetAttackTime(10000) the answer is false at 10499 and true at
    // 10500. A new monster's time is 0, so it may attack at once.
    return now >= mNextAttackTime;
}

std::uint32_t cMonsterCombat::GetAttackType()
{
    // Keeps the same precedence as SelectSkill; with neither set the answer is eMONSTERATTACK_MAX.
    return mForcedNextAttack != eMONSTERATTACK_MAX ? mForcedNextAttack : mModeChosenAttack;
}

// Relies on mCurrentAttackType naming the attack that starts. A choice naming a different attack
// stays for later, and if both name this one both are cleared.
void cMonsterCombat::ClearUsedAttack()
{
    if (mForcedNextAttack == mCurrentAttackType)
        mForcedNextAttack = eMONSTERATTACK_MAX;
    if (mModeChosenAttack == mCurrentAttackType)
        mModeChosenAttack = eMONSTERATTACK_MAX;
}

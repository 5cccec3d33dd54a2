/*
 * Carries out a monster skill used by a player in a monster's form, charging it to the player. The
 * two set-up methods go through the private Init, which lets the base class prepare the use and
 * then puts the player's own cast time, position and cool time in place. The three overrides give
 * the base class its payment step, base damage and area targets. Because payment comes after
 * set-up, a use with a cast starts its cool time only once its mana is taken.
 */
#include "GameSrv/skill/PlayerMonSkillObject.h"

#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/SkillHit.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint32_t MODE_HOSTILE = 2;
constexpr std::uint32_t MODE_PLAYERS = 3;
} // namespace

std::uint32_t FormAttackMPCost(const cPlayer& player, const sMonsterSkill& skill)
{
    return player.Combat().CalcSkillUseMP(MonsterSkillMPCost(skill));
}

void StartFormActInfluences(const sMonsterSkill& skill, cPlayer& player, cBaseObject* target)
{
    // Without a skill manager nothing is started and the use goes on. Effect kinds other than the
    // three tested below start no influence either.
    cSkillManager* skills = SKILLMANAGER;
    if (skills == nullptr)
        return;
    const std::uint32_t effect = MonsterSkillEffectKind(skill);
    if (effect == MONSTER_EFFECT_DAMAGE || effect == MONSTER_EFFECT_MP_DAMAGE)
        skills->CheckActInfluence(1, &player, target);
    else if (effect == MONSTER_EFFECT_HEAL)
        skills->CheckActInfluence(2, &player, target);
}

bool cPlayerMonSkillObject::Init(cPlayer& player, const sMonsterSkill& skill, const cDramaturgyScript& dramas,
                                 std::uint32_t uniqueIdx, bool cast, std::uint32_t now)
{
    const float speed = player.Character().GetExrInfo().attackSpeed;
    // The attack speed counts only within (0, 2]: 1.5 and 2.0 are passed on as they are, while 0
    // or 2.5 becomes 1.0.
    if (!cMonsterSkillObject::Init(player, skill, dramas, uniqueIdx, cast, speed > 0.0f && speed <= 2.0f ? speed : 1.0f,
                                   now, "cPlayerMonSkillObject[%d] - pDramaInfo == NULL"))
        return false;
    mMonsterForm = 1;
    // A cast time of 0 is kept as it is, so the player's modifiers cannot turn an instant attack
    // into a cast.
    if (mCastTime != 0)
        mCastTime = player.Combat().CalcSkillCastTime(mCastTime);
    // The use is centred on the player by default; InitPlayerMonSkillPosition overwrites this with
    // its point.
    mCenterPos[0] = mTargetPos[0] = player.GetX();
    mCenterPos[1] = mTargetPos[1] = player.GetY();
    mTargetPos[2] = player.GetHeight();
    // With a cast the cool time is left for RequireValue, so a cast that ends before payment does
    // not start it here.
    if (!cast)
        player.MonsterForm().UpdateCoolTime(mSkillIdx);
    return true;
}

bool cPlayerMonSkillObject::InitPlayerMonAttack(cPlayer& player, const sMonsterSkill& skill,
                                                const cDramaturgyScript& dramas, const ObjectKey& target,
                                                std::uint32_t uniqueIdx, bool cast, std::uint32_t now)
{
    if (!Init(player, skill, dramas, uniqueIdx, cast, now))
        return false;
    mTarget = target;
    return true;
}

bool cPlayerMonSkillObject::InitPlayerMonSkillPosition(cPlayer& player, const sMonsterSkill& skill,
                                                       const cDramaturgyScript& dramas, float x, float y,
                                                       float height, std::uint32_t uniqueIdx, bool cast,
                                                       std::uint32_t now)
{
    // Init must run first, since it stores the player's own position in the fields that the given
    // point replaces below.
    if (!Init(player, skill, dramas, uniqueIdx, cast, now))
        return false;
    mSkillKind = 0;
    mTarget = ObjectKey{};
    mCenterPos[0] = mTargetPos[0] = x;
    mCenterPos[1] = mTargetPos[1] = y;
    mTargetPos[2] = height;
    return true;
}

// Charges the attack: mana is checked and taken, the cast announced, the cool time started and the
// act influences begun, in that order. A false result means that nothing was charged.
bool cPlayerMonSkillObject::RequireValue(cBaseObject& attacker)
{
    const sMonsterSkill* skill = Skill();
    auto* player = dynamic_cast<cPlayer*>(&attacker);
    if (skill == nullptr || player == nullptr)
    {
        cServerLog::WriteLog("cPlayerMonSkillObject[%d]::RequireValue pSkillInfo[%d,%d] == NULL", mUniqueIdx,
                               mClassIdx, mSkillIdx);
        Uses().PushDeleteSkillObject(mAttacker.type, mAttacker.id, mUniqueIdx);
        return false;
    }
    const std::uint32_t cost = FormAttackMPCost(*player, *skill);
    // Mana equal to the cost is enough: with 30 left a cost of 30 passes and a cost of 31 ends the
    // use.
    if (player->GetMP() < cost)
        return End(attacker, SKILL_END_COST);
    if (cost != 0)
        player->MPUse(cost, 1);
    // Built after MPUse, so that the notice shows the mana left after payment.
    const MsgSkillCast notice{{NM_SKILL, NM_SKILL_CAST}, mUniqueIdx,      mAttacker,          player->GetX(),
                              player->GetY(),           player->GetMP(), player->GetMaxMP()};
    Uses().World().SendAround(attacker, &notice, sizeof(notice), true);
    player->MonsterForm().UpdateCoolTime(mSkillIdx);
    // The target is looked up again here and may be gone by now; the null is then passed on.
    StartFormActInfluences(*skill, *player, Uses().World().Find(mTarget));
    return true;
}

std::uint32_t cPlayerMonSkillObject::BaseDamage(cBaseObject& attacker, const ObjectKey& target,
                                                const sMonsterSkill& skill)
{
    auto* player = dynamic_cast<cPlayer*>(&attacker);
    if (player == nullptr)
        return 0;
    // In a monster's form he still carries his items: their bonuses against the target's kind and grade count.
    SkillWorking w;
    // If the target is no longer found, w keeps its initial bonuses and the damage is still
    // calculated.
    if (cBaseObject* object = Uses().World().Find(target))
        AddItemBonuses(w, SideOf(attacker), SideOf(*object));
    return player->Combat().PlayerDamageCalc(target, static_cast<std::uint8_t>(skill.mAttributeType),
                                             static_cast<std::uint8_t>(skill.mRangeType), 0, 0, false, w.damageAdd,
                                             w.damageFactor);
}

// Fills the target list around mCenterPos, players before monsters, with one maximum for both.
// Starting from an empty list with a maximum of 5, three added players leave room for two
// monsters.
void cPlayerMonSkillObject::AreaTargets(cBaseObject& attacker, const sMonsterSkill& skill, std::uint32_t maximum)
{
    const std::uint32_t mode = MonsterSkillTargetMode(skill);
    const cGridManager* grid = GRIDMANAGER;
    auto* player = dynamic_cast<cPlayer*>(&attacker);
    if (grid == nullptr || player == nullptr || (mode != MODE_HOSTILE && mode != MODE_PLAYERS))
        return;
    const auto radius = static_cast<float>(MonsterSkillAreaSize(skill));
    std::vector<std::uint32_t> ids;
    grid->GetPlayersInRadius(mCenterPos[0], mCenterPos[1], mMapIdx, radius, ids, false);
    for (const std::uint32_t id : ids)
    {
        if (mTargetList.size() >= maximum)
            return;
        // Mode 3 takes the players found without asking whether they may be attacked; mode 2 asks
        // for each one.
        if (mode == MODE_PLAYERS || player->Attack().CanAttackPlayer(id))
            AddTarget({eOBJECTTYPE_PLAYER, id});
    }
    if (mode != MODE_HOSTILE)
        return;
    // The vector is used again, and a player id left in it could be taken for a monster's.
    ids.clear();
    grid->GetMonstersInRadius(mCenterPos[0], mCenterPos[1], mMapIdx, radius, ids);
    for (const std::uint32_t id : ids)
    {
        if (mTargetList.size() >= maximum)
            return;
        AddTarget({eOBJECTTYPE_MONSTER, id});
    }
}

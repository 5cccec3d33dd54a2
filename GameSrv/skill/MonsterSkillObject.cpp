/*
 * Carries a monster's attack from its skill record and drama through the cast check, the cost, the
 * choice of centre and targets, and the rolling of its hits. Both set-ups go through Init, which
 * stores only the record's indices; the later steps look the record up again through Skill() and
 * each handles its absence. The steps feed one another through members: SetCenterPos fixes the
 * centre that AreaTargets searches around, TargetSelect fills the target list, and SendDamage
 * walks that list and stores the rolled details in it. Setting mMonsterForm marks an attack made
 * by a player in a form, which alters the cast check, the log texts and the messages.
 */
#include "GameSrv/skill/MonsterSkillObject.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/MonsterSkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/protocol/MonsterAttackProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/DramaturgyScript.h"
#include "GameSrv/skill/SkillDamageMessage.h"
#include "GameSrv/skill/SkillHit.h"
#include "GameSrv/skill/SkillTargetSearch.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
constexpr std::uint32_t TARGET_MODE_SELF = 1;
constexpr std::uint32_t TARGET_MODE_MONSTERS = 3;
constexpr std::uint32_t BOUND_TARGET = 0;
constexpr std::uint32_t BOUND_TARGET_AREA = 3;
// Codes that push or pull the target: one hit only.
constexpr std::uint32_t MAX_DRAMA_HITS = 10;

// Keeps the low 16 bits for the message fields: 500 stays 500, while 70000 would become 4464.
template <class T> std::uint16_t Low16(T value)
{
    return static_cast<std::uint16_t>(value);
}
} // namespace

// Looked up afresh on each call, so the result can be null even though the set-up had a valid
// record; every caller has to test it.
const sMonsterSkill* cMonsterSkillObject::Skill() const
{
    const cSkillScript* skills = SKILLSCRIPT;
    return skills != nullptr ? skills->GetSkill(mClassIdx, mSkillIdx) : nullptr;
}

// Fills the identity fields first and tests the drama afterwards, so an object for which this
// returned false is only partly set up and must not be run. The drama is attached only once it has
// passed the limits.
bool cMonsterSkillObject::Init(cBaseObject& monster, const sMonsterSkill& skill, const cDramaturgyScript& dramas,
                               std::uint32_t uniqueIdx, bool cast, float speedRate, std::uint32_t now,
                               const char* missingDrama)
{
    mUniqueIdx = uniqueIdx;
    mClassIdx = skill.mMonsterIdx;
    mSkillIdx = skill.mSlot;
    mAttackIdx = skill.mMonsterIdx;
    mAttacker = monster.GetObjectKey();
    mStartTick = now;
    mMapIdx = monster.GetMapIndex();
    const DramaState* drama = dramas.GetMonsterDramaState(mClassIdx, mSkillIdx);
    if (drama == nullptr)
    {
        cServerLog::WriteLog(missingDrama, monster.GetObjectId());
        return false;
    }
    // Nine hits are accepted, ten are not.
    if (drama->hits.size() >= MAX_DRAMA_HITS)
        return false;
    // Push and pull are looked for in both effect codes, knock only in mCodeE.
    const bool moves = skill.mCodeD == EFFECT_CODE_PUSH || skill.mCodeD == EFFECT_CODE_PULL ||
                       skill.mCodeE == EFFECT_CODE_PUSH || skill.mCodeE == EFFECT_CODE_PULL ||
                       skill.mCodeE == EFFECT_CODE_KNOCK;
    // A drama of one hit may carry a moving code; with two hits the same record is refused, so the
    // target is not moved once per hit.
    if (drama->hits.size() > 1 && moves)
        return false;
    SetDrama(drama);
    mIsBullet = drama->bullet;
    mBulletSpeed = drama->bulletSpeed;
    mHitTime = drama->activeTime;
    mSkillKind = MonsterSkillKind(skill);
    mSpeedRate = speedRate;
    // Shot type 1 has no cast time, whatever the record's own value says.
    mCastTime = MonsterSkillShotType(skill) == 1 ? 0 : MonsterSkillCastTime(skill);
    // Without a cast the use skips the casting state and goes straight to waiting for its hit.
    mState = cast ? SKILL_STATE_CASTING : SKILL_STATE_WAIT_HIT;
    return true;
}

// Aims at an object by its key, not by a pointer, so the target may vanish during the use; the
// later steps find it again or end.
bool cMonsterSkillObject::InitMonsterAttack(cMonster& monster, const sMonsterSkill& skill,
                                            const cDramaturgyScript& dramas, const ObjectKey& target,
                                            std::uint32_t uniqueIdx, bool cast, float speedRate, std::uint32_t now)
{
    if (!Init(monster, skill, dramas, uniqueIdx, cast, speedRate, now, "InitMonsterAttack - pDramaInfo == NULL"))
        return false;
    mTarget = target;
    // The centre starts at the monster's own place. SetCenterPos moves it to the target for the
    // bounds that follow one; for the others it stays where the monster stood at set-up.
    mCenterPos[0] = mTargetPos[0] = monster.GetX();
    mCenterPos[1] = mTargetPos[1] = monster.GetY();
    mTargetPos[2] = monster.GetHeight();
    return true;
}

// Runs at a fixed speed rate of 1 and takes the centre from the given point, so a ground area
// stays there even if the monster moves.
bool cMonsterSkillObject::InitMonsterSkillPosition(cMonster& monster, const sMonsterSkill& skill,
                                                   const cDramaturgyScript& dramas, float x, float y, float height,
                                                   std::uint32_t uniqueIdx, bool cast, std::uint32_t now)
{
    if (!Init(monster, skill, dramas, uniqueIdx, cast, 1.0f, now,
              "cMonsterSkillObject::InitMonsterSkillPosition - pDramaInfo == NULL[%d]"))
        return false;
    mTarget = ObjectKey{};
    mCenterPos[0] = mTargetPos[0] = x;
    mCenterPos[1] = mTargetPos[1] = y;
    mTargetPos[2] = height;
    return true;
}

// Returns false in every case, so that a check can tell those around and stop the use in one
// statement, as in "return End(...)".
bool cMonsterSkillObject::End(cBaseObject& attacker, std::uint8_t reason)
{
    const MsgSkillUseEnd end{{NM_SKILL, NM_SKILL_USE_END}, mUniqueIdx, mAttacker, reason};
    Uses().World().SendAround(attacker, &end, sizeof(end), true);
    return false;
}

// Tests the cheapest and most final reasons first: a dead attacker, a lost record, a blocking
// condition, and last the target. The first that applies decides the reason sent to those in
// sight.
bool cMonsterSkillObject::CastingObjectCheck(cBaseObject& attacker)
{
    if (attacker.GetStateDie())
        return End(attacker, SKILL_END_ATTACKER_DEAD);
    const sMonsterSkill* skill = Skill();
    if (skill == nullptr)
    {
        cServerLog::WriteLog(mMonsterForm != 0 ? "cPlayerMonSkillObject[%d]::CastingObjectCheck pSkillInfo[%d,%d] == NULL"
                                                 : "cMonsterSkillObject[%d]::CastingObjectCheck pSkillInfo[%d,%d] == NULL",
                               mUniqueIdx, mClassIdx, mSkillIdx);
        return End(attacker, SKILL_END_NO_RECORD);
    }
    if (attacker.IsConditionBlocked(skill->mAttributeType))
        return End(attacker, SKILL_END_CANCELLED);
    // Attacks on the attacker himself and those of the bounds listed below need no living target,
    // so they pass before the target is looked up.
    const std::uint32_t bound = MonsterSkillBoundType(*skill);
    // A monster treats a ground area like an attack on its target; a player in a form does not.
    if (MonsterSkillTargetMode(*skill) == TARGET_MODE_SELF || bound == 2 || bound == 4 ||
        (bound == 5 && mMonsterForm != 0))
        return true;
    // Found again at each check, so a target that dies or leaves during the cast ends it.
    cBaseObject* target = Uses().World().Find(mTarget);
    if (target == nullptr || target->GetStateDie())
        return End(attacker, SKILL_END_TARGET);
    return true;
}

// Takes the cost, starts the cool time and announces the cast. A false result means that nothing
// was taken.
bool cMonsterSkillObject::RequireValue(cBaseObject& attacker)
{
    const sMonsterSkill* skill = Skill();
    if (skill == nullptr)
    {
        // With no record left the use is queued for deletion without an end message, unlike the
        // refusals that go through End.
        Uses().PushDeleteSkillObject(mAttacker.type, mAttacker.id, mUniqueIdx);
        return false;
    }
    // Mana equal to the cost is enough: 30 against a cost of 30 passes, 29 ends the use.
    if (attacker.GetMP() < MonsterSkillMPCost(*skill))
        return End(attacker, SKILL_END_COST);
    attacker.MPUse(MonsterSkillMPCost(*skill), 1);
    // The cast is unchecked, so the attacker must really be a cMonster whenever this version runs;
    // a use whose attacker is a player needs its own override.
    static_cast<cMonster&>(attacker).Combat().SetCoolTime(mSkillIdx);
    // Built after the cost is taken, so it shows the mana that is left.
    const MsgSkillCast cast{{NM_SKILL, NM_SKILL_CAST}, mUniqueIdx,       mAttacker,           attacker.GetX(),
                            attacker.GetY(),           attacker.GetMP(), attacker.GetMaxMP()};
    Uses().World().SendAround(attacker, &cast, sizeof(cast), false);
    return true;
}

// Aims the attack at where its target stands now rather than where things stood at set-up. True
// means the centre can be used, including when it was left unchanged.
bool cMonsterSkillObject::SetCenterPos()
{
    const sMonsterSkill* skill = Skill();
    if (skill == nullptr)
    {
        Uses().PushDeleteSkillObject(mAttacker.type, mAttacker.id, mUniqueIdx);
        return false;
    }
    const std::uint32_t bound = MonsterSkillBoundType(*skill);
    // Only a single target or an area around a target follows the target; other bounds and attacks
    // on oneself keep the centre from the set-up.
    if ((bound != BOUND_TARGET && bound != BOUND_TARGET_AREA) || MonsterSkillTargetMode(*skill) == TARGET_MODE_SELF)
        return true;
    cBaseObject* target = Uses().World().Find(mTarget);
    // The map is the one the attacker was on at set-up, so a target that has since changed maps is
    // not followed there.
    if (target == nullptr || target->GetMapIndex() != mMapIdx)
        return false;
    mCenterPos[0] = mTargetPos[0] = target->GetX();
    mCenterPos[1] = mTargetPos[1] = target->GetY();
    mTargetPos[2] = target->GetHeight();
    return true;
}

void cMonsterSkillObject::TargetSelect(cBaseObject& attacker)
{
    const sMonsterSkill* skill = Skill();
    // After a failed centre the list gets no targets, as the stored place can no longer be relied
    // on.
    if (skill == nullptr || mCenterFail)
        return;
    const std::uint32_t named = MonsterSkillMaxTargets(*skill);
    // A record value of 0 means the full MAX_TARGETS, as does one above it. The extra targets of
    // the attacker's condition are added next and the sum is capped again: 3 with 2 extra gives 5,
    // if MAX_TARGETS allows it.
    std::uint32_t maximum = named == 0 || named > MAX_TARGETS ? MAX_TARGETS : named;
    maximum = std::min(maximum + attacker.GetConditionState(CONDITION_EXTRA_TARGETS), MAX_TARGETS);
    const std::uint32_t mode = MonsterSkillTargetMode(*skill);
    // A single-target attack adds exactly one key, and the maximum plays no part.
    if (MonsterSkillBoundType(*skill) == BOUND_TARGET)
    {
        AddTarget(mode == TARGET_MODE_SELF ? mAttacker : mTarget);
        return;
    }
    if (mode == TARGET_MODE_SELF)
    {
        AddTarget(mAttacker);
        return;
    }
    AreaTargets(attacker, *skill, maximum);
}

// Searches the stored centre on the map of the set-up. Without a grid no target is added.
void cMonsterSkillObject::AreaTargets(cBaseObject&, const sMonsterSkill& skill, std::uint32_t maximum)
{
    const cGridManager* grid = GRIDMANAGER;
    if (grid == nullptr)
        return;
    std::vector<std::uint32_t> ids;
    // Only the monster mode searches for monsters; every other mode that gets here searches for
    // players.
    const bool monsters = MonsterSkillTargetMode(skill) == TARGET_MODE_MONSTERS;
    const auto radius = static_cast<float>(MonsterSkillAreaSize(skill));
    if (monsters)
        grid->GetMonstersInRadius(mCenterPos[0], mCenterPos[1], mMapIdx, radius, ids);
    else
        grid->GetPlayersInRadius(mCenterPos[0], mCenterPos[1], mMapIdx, radius, ids, false);
    // Targets are taken in the order in which the grid lists them, so with more candidates than
    // the maximum the later ones are left out.
    for (std::size_t i = 0; i < ids.size() && i < maximum; ++i)
        AddTarget({monsters ? eOBJECTTYPE_MONSTER : eOBJECTTYPE_PLAYER, ids[i]});
}

// Asked once for each target and shared by all its hits; the drama's rate for each hit is applied
// later in the roll.
std::uint32_t cMonsterSkillObject::BaseDamage(cBaseObject& attacker, const ObjectKey& target,
                                              const sMonsterSkill& skill)
{
    return attacker.DamageCalc(target.type, target.id, mSkillIdx, skill.mAttributeType, skill.mRangeType, 0, 0, 0, 0,
                               100);
}

void cMonsterSkillObject::ApplyDamage(cBaseObject& attacker)
{
    const sMonsterSkill* skill = Skill();
    if (skill == nullptr)
    {
        cServerLog::WriteLog(mMonsterForm != 0 ? "cPlayerMonSkillObject[%d]::ApplyDamage pSkillInfo[%d,%d] == NULL"
                                                 : "cMonsterSkillObject[%d]::ApplyDamage pSkillInfo[%d,%d] == NULL",
                               mUniqueIdx, mClassIdx, mSkillIdx);
        Uses().PushDeleteSkillObject(mAttacker.type, mAttacker.id, mUniqueIdx);
        return;
    }
    const std::uint32_t effect = MonsterSkillEffectKind(*skill);
    // Other kinds of effect roll no damage, but still go on to StartHits.
    if (effect == MONSTER_EFFECT_DAMAGE || effect == MONSTER_EFFECT_MP_DAMAGE)
        SendDamage(attacker, *skill, effect == MONSTER_EFFECT_DAMAGE);
    // Comes after SendDamage, which has by then stored each target's hit details.
    StartHits();
}

// Makes one pass over the targets, rolling the hits into both the target list and the message. It
// then sends two kinds of result: the detailed view to each player hit, and a bare list of keys to
// the other players around.
void cMonsterSkillObject::SendDamage(cBaseObject& attacker, const sMonsterSkill& skill, bool toHP)
{
    cSkillUseWorld& world = Uses().World();
    cSkillDamageMessage message(mUniqueIdx, mAttacker.type, mSkillIdx, mAttackIdx, mMonsterForm,
                                mDieFlag == 1 ? 1 : 0);
    const bool physical = skill.mAttributeType == ATTRIBUTE_PHYSICAL;
    const SkillSide attackerSide = SideOf(attacker);
    std::vector<ObjectKey> entered;
    std::vector<std::uint32_t> targetPlayers;
    for (SkillTargetInfo& info : mTargetList)
    {
        // With mDieFlag at 1 no target is looked up, so no hits are rolled and the list sent
        // around is empty. With 2 the targets are still entered, but every hit misses.
        cBaseObject* target = mDieFlag == 1 ? nullptr : world.Find(info.key);
        if (target == nullptr)
            continue;
        // Recorded before any roll, so a target whose hits all miss is noted as well.
        target->AddTakeDamage(mAttacker, 0, 2, 6);
        message.AddTarget(info.key);
        entered.push_back(info.key);
        // The key is packed: its id is copied out before it is stored.
        if (const std::uint32_t id = info.key.id; IsPlayerType(info.key.type))
            targetPlayers.push_back(id);
        // Defence, guard and split are worked out once here, so all the hits of this pass meet the
        // same values.
        const SkillHitDefence defence =
            TargetDefence(*target, attackerSide, SideOf(*target), physical, skill.mRangeType == RANGE_RANGED);
        const std::uint32_t base = BaseDamage(attacker, info.key, skill);
        const SkillGuard guard = GuardOf(*target, skill.mAttributeType);
        const SkillSplit split = SplitOf(*target, skill.mAttributeType, toHP);
        info.detailCnt = mDetailCnt;
        // The index serves both the drama's hits and the stored details. From position 0 with a
        // count of 3, slots 0 to 2 are filled; the second bound keeps the write inside the detail
        // array.
        for (std::uint32_t i = mDetailPos; i < mDetailCnt && i < SKILL_MAX_HITS; ++i)
        {
            SkillHitRoll roll;
            // The short circuit spares the success roll for a dead target, and the critical roll
            // below is made only for a hit that landed.
            roll.landed = !target->GetStateDie() && mDieFlag != 2 &&
                          attacker.AttackSuccess(info.key.type, info.key.id, skill.mAttributeType, 0, 0, 0);
            roll.critical =
                roll.landed && attacker.CriticalSuccess(info.key.type, info.key.id, skill.mAttributeType, 0, 0, 0);
            roll.base = base;
            roll.rate = mDrama->hits[i].rate;
            roll.toHP = toHP;
            const SkillHitResult hit = ComputeSkillHit(roll, defence, guard, split);
            info.detail[i] = hit.detail;
            message.AddHit({Low16(hit.shown), hit.detail.result, Low16(hit.detail.reflect), Low16(hit.detail.hpDrain),
                            Low16(hit.detail.mpDrain)});
        }
    }

    // Each target player sees his own hits; the others in sight see whom the attack took.
    for (std::uint32_t id : targetPlayers)
    {
        // Both type and id are compared, because a monster may carry the same id as a player.
        const std::vector<std::uint8_t> view =
            message.TargetView([id](const ObjectKey& key) { return IsPlayerType(key.type) && key.id == id; });
        world.SendToPlayer(id, view.data(), static_cast<std::uint32_t>(view.size()));
    }
    std::vector<std::uint8_t> around(sizeof(SkillUseResultHead));
    // The count is a single byte and must equal the number of keys appended below, since nothing
    // else in the message gives its length.
    const SkillUseResultHead head{{NM_SKILL, NM_SKILL_DAMAGE_AROUND},
                                  mUniqueIdx,
                                  mAttacker.type,
                                  mSkillIdx,
                                  0,
                                  mAttackIdx,
                                  mMonsterForm,
                                  static_cast<std::uint8_t>(mDieFlag == 1 ? 1 : 0),
                                  static_cast<std::uint8_t>(entered.size())};
    std::memcpy(around.data(), &head, sizeof(head));
    for (const ObjectKey& key : entered)
    {
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&key);
        around.insert(around.end(), raw, raw + sizeof(key));
    }
    std::vector<std::uint32_t> viewers;
    world.PlayersAround(attacker, viewers);
    // Players who were hit already have their own view, so they are taken out and nobody gets both
    // messages.
    std::erase_if(viewers, [&targetPlayers](std::uint32_t id) {
        return std::find(targetPlayers.begin(), targetPlayers.end(), id) != targetPlayers.end();
    });
    world.SendToEach(viewers, around.data(), static_cast<std::uint32_t>(around.size()));
}

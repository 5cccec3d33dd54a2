/*
 * Runs one use of a player's skill from set-up to effect. The Init methods fill the common state
 * through InitCommon and then set their own target, cast time, mode and starting state. The later
 * stages check the cast, charge it, settle the centre, pick targets and apply the effect, reading
 * the skill record again by its index at each stage. They share mTargetPos, mTargetList and
 * mApplyMode, so the centre has to be settled before targets are picked around it, and the mode
 * before payment and effect.
 */
#include "GameSrv/skill/PlayerSkillObject.h"

#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/DramaturgyScript.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillTargetSearch.h"
#include "GameSrv/skill/SkillUseCosts.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Either effect slot of a step may hold this code; it then switches the use to the drop-target
// mode.
constexpr std::uint16_t CODE_DROP_TARGET = 413;
// Looked for only in InitPlayerSkill; the follow-up of a rush does not switch to this mode.
constexpr std::uint16_t CODE_RESET_COOL_TIMES = 440;
constexpr std::uint32_t SHOT_CHANNELING = 3;

// Compared with the skill's type in ApplyDamage. Types 2 and 5 share one damage path and differ
// only in whether the damage goes to HP.
enum eSkillEffect : std::uint32_t
{
    SKILL_EFFECT_DAMAGE = 2,
    SKILL_EFFECT_APPLY = 3,
    SKILL_EFFECT_HEAL = 4,
    SKILL_EFFECT_MANA_DAMAGE = 5,
};

// An apply's parameters from its record and step.
SkillApplyParams ApplyParamsOf(const sPlayerSkill& skill, const sSkillStep& step)
{
    SkillApplyParams params;
    params.shotType = SkillShotType(skill);
    // Range type 2 stays 2 and every other range type becomes 1; ApplyDamage uses the same rule
    // for damage.
    params.attributeType = SkillRangeType(skill) == 2 ? 2 : 1;
    // An apply takes the step's normal value; the critical one is read only for damage.
    params.skillHit = SkillStepDamage(step, false);
    params.applyType[0] = step.mCodeD;
    params.applyType[1] = step.mCodeE;
    params.applyValue[0] = step.mValueD;
    params.applyValue[1] = step.mValueE;
    params.influenceIdx = step.mInfluenceIdx;
    return params;
}

// The player's attack speed scales the wait for the blow only within (0, 2].
float SpeedRate(const cPlayer& player)
{
    const float speed = player.Character().GetExrInfo().attackSpeed;
    return speed > 0.0f && speed <= 2.0f ? speed : 1.0f;
}
} // namespace

// Sets what all kinds of use have in common and returns NORMAL_ATTACK_READY or the reason for
// refusal. The step must lie within the skill's step table, because it is used as an index here
// without a test. Target, cast time and state are left to the calling Init method. A refused
// object is already partly filled and must not be run.
std::uint8_t cPlayerSkillObject::InitCommon(cPlayer& player, const sPlayerSkill& skill, std::uint8_t step,
                                            std::uint32_t uniqueIdx, const cDramaturgyScript& dramas,
                                            std::uint32_t now)
{
    mUniqueIdx = uniqueIdx;
    mSkillIdx = skill.mSkillIdx;
    mSkillStep = step;
    mAttacker = player.GetObjectKey();
    mStartTick = now;
    mMapIdx = player.GetMapIndex();
    const PlayerCharacterRecord& character = player.Character().GetCharacterRecord();
    // The drama depends on the weapon in hand and the class as well as the skill, so the same
    // skill can have other hits and timing with another weapon.
    const DramaState* drama = dramas.GetPlayerDramaState(
        skill.mSkillIdx, static_cast<std::uint16_t>(player.Combat().Abilities().GetWeaponKind()), character.classGroup,
        character.classVariant);
    if (!drama)
    {
        cServerLog::WriteLog("InitPlayerSkill, GetDramaState error [%d,%d,%d,%d,%d]", player.GetObjectId(),
                               skill.mSkillIdx, step, character.classGroup, character.classVariant);
        return NORMAL_ATTACK_NO_DRAMA;
    }
    // The limit itself is already too many: a drama may have at most SKILL_MAX_HITS - 1 hits.
    if (drama->hits.size() >= SKILL_MAX_HITS)
        return NORMAL_ATTACK_TOO_MANY_HITS;
    const sSkillStep& record = skill.mSteps[step];
    // A hit reaction moves the target: one use may push it only once.
    if (drama->hits.size() > 1)
    {
        // The two effect slots have separate refusal codes, so the caller can tell which one was
        // at fault. A drama with a single hit skips these tests.
        if (record.mCodeD == EFFECT_CODE_PUSH || record.mCodeD == EFFECT_CODE_PULL)
            return NORMAL_ATTACK_REACTION_FIRST;
        if (record.mCodeE == EFFECT_CODE_PUSH || record.mCodeE == EFFECT_CODE_PULL ||
            record.mCodeE == EFFECT_CODE_KNOCK)
            return NORMAL_ATTACK_REACTION_SECOND;
    }
    SetDrama(drama);
    mIsBullet = drama->bullet;
    mBulletSpeed = drama->bulletSpeed;
    mHitTime = drama->activeTime;
    // The caster's place is the default centre. Uses aimed at a point replace mTargetPos during
    // set-up, and those aimed at an object do so in SetCenterPos.
    mCenterPos[0] = mTargetPos[0] = player.GetX();
    mCenterPos[1] = mTargetPos[1] = player.GetY();
    mTargetPos[2] = player.GetHeight();
    mSkillKind = SkillKind(skill);
    mThreat = SkillStepThreat(record);
    mSpeedRate = SpeedRate(player);
    return NORMAL_ATTACK_READY;
}

// Returns the refusal code itself, where the other set-ups reduce it to false. A normal attack has
// no cast, so it waits for its hit at once and its cool time starts here.
std::uint8_t cPlayerSkillObject::InitPlayerNormalAttack(cPlayer& player, const ObjectKey& target,
                                                        const sPlayerSkill& skill, std::uint8_t step,
                                                        std::uint32_t uniqueIdx, const cDramaturgyScript& dramas,
                                                        std::uint32_t now)
{
    const std::uint8_t code = InitCommon(player, skill, step, uniqueIdx, dramas, now);
    if (code != NORMAL_ATTACK_READY)
        return code;
    mTarget = target;
    mState = SKILL_STATE_WAIT_HIT;
    mCastTime = 0;
    // Has to follow InitCommon, which sets the attacker, skill, step and speed rate that the cool
    // time is started with.
    StartCoolTime();
    return NORMAL_ATTACK_READY;
}

bool cPlayerSkillObject::InitPlayerSkill(const sPlayerSkill& skill, std::uint8_t step, std::uint32_t uniqueIdx,
                                         cPlayer& player, cBaseObject* target, std::uint32_t castTime,
                                         const cDramaturgyScript& dramas, std::uint32_t now)
{
    if (InitCommon(player, skill, step, uniqueIdx, dramas, now) != NORMAL_ATTACK_READY)
        return false;
    // A missing target is accepted and leaves an empty key; the later stages look the key up again
    // and deal with a target that is not found.
    mTarget = target ? target->GetObjectKey() : ObjectKey{};
    const sSkillStep& record = skill.mSteps[step];
    // If a step holds both codes, dropping the target wins. With neither, mApplyMode keeps the
    // value it had.
    if (record.mCodeD == CODE_DROP_TARGET || record.mCodeE == CODE_DROP_TARGET)
        mApplyMode = SKILL_APPLY_DROP_TARGET;
    else if (record.mCodeD == CODE_RESET_COOL_TIMES || record.mCodeE == CODE_RESET_COOL_TIMES)
        mApplyMode = SKILL_APPLY_RESET_COOL_TIMES;
    mCastTime = castTime == 0 ? 0 : player.Combat().CalcSkillCastTime(castTime);
    // Tested after the player's modifiers, so a cast that they bring down to 0 is treated as
    // instant.
    if (mCastTime == 0)
    {
        // An instant use starts its cool time now; for a cast in the normal mode RequireValue does
        // it after payment.
        mState = SKILL_STATE_WAIT_HIT;
        StartCoolTime();
    }
    else
        mState = SKILL_STATE_CASTING;
    return true;
}

// Sets up the skill that follows a rush. It has no cast, starts no cool time here and runs at rate
// 1.0 whatever the player's attack speed.
bool cPlayerSkillObject::InitPlayerRushAfter(const sPlayerSkill& skill, std::uint8_t step, std::uint32_t uniqueIdx,
                                             cPlayer& player, cBaseObject* target, const cDramaturgyScript& dramas,
                                             std::uint32_t now)
{
    // Must come before InitCommon, which indexes the step table.
    if (step >= skill.mStepCount || !skill.mSteps)
    {
        cServerLog::WriteLog("InitPlayerSkill - mSkillStep(%d)", step);
        return false;
    }
    if (InitCommon(player, skill, step, uniqueIdx, dramas, now) != NORMAL_ATTACK_READY)
        return false;
    mTarget = target ? target->GetObjectKey() : ObjectKey{};
    const sSkillStep& record = skill.mSteps[step];
    if (record.mCodeD == CODE_DROP_TARGET || record.mCodeE == CODE_DROP_TARGET)
        mApplyMode = SKILL_APPLY_DROP_TARGET;
    mSpeedRate = 1.0f;
    mCastTime = 0;
    mState = SKILL_STATE_WAIT_HIT;
    return true;
}

// Sets up a use on a point of the ground, with no target object. Only mTargetPos moves to the
// point; mCenterPos stays at the caster, as InitCommon left it.
bool cPlayerSkillObject::InitPlayerSkillPosition(cPlayer& player, float x, float y, const sPlayerSkill& skill,
                                                 std::uint8_t step, std::uint32_t uniqueIdx, std::uint8_t castFlag,
                                                 const cDramaturgyScript& dramas, std::uint32_t now)
{
    if (step >= skill.mStepCount || !skill.mSteps)
    {
        cServerLog::WriteLog("InitPlayerSkillPosition - mSkillStep(%d)", step);
        return false;
    }
    if (InitCommon(player, skill, step, uniqueIdx, dramas, now) != NORMAL_ATTACK_READY)
        return false;
    mTarget = ObjectKey{};
    mTargetPos[0] = x;
    mTargetPos[1] = y;
    float height = 0.0f;
    // If no height can be found for the point, the caster's own height from InitCommon stays in
    // place.
    if (cAIManager* ai = AIMANAGER; ai && ai->CalcHeight(mMapIdx, height, x, y))
        mTargetPos[2] = height;
    const sSkillStep& record = skill.mSteps[step];
    const std::uint32_t shot = SkillShotType(skill);
    // Only the casting shot type gets a cast time. The starting state below goes by castFlag and
    // not by this value.
    mCastTime = shot == SHOT_TYPE_CASTING ? player.Combat().CalcSkillCastTime(SkillStepCastTime(record)) : 0;
    if (castFlag == 1)
        mState = SKILL_STATE_CASTING;
    else
    {
        mState = SKILL_STATE_WAIT_HIT;
        StartCoolTime();
    }
    // A channel ends after the step's plain cast time, without the player's cast modifiers: begun
    // at tick 10000 with a cast time of 3000, it ends at 13000. The current drama is kept aside in
    // mChannelDrama.
    if (shot == SHOT_CHANNELING)
    {
        mIsChanneling = 1;
        mChannelDrama = mDrama;
        mChannelEndTick = now + SkillStepCastTime(record);
    }
    return true;
}

// Sets up a jump to a point; the move itself is made by MoveToCenter when ApplyDamage runs. The
// player must have learned the skill, but the use is set up with step 0 whatever step he holds.
bool cPlayerSkillObject::InitPlayerBlink(const sPlayerSkill& skill, std::uint32_t uniqueIdx, cPlayer& player, float x,
                                         float y, const cDramaturgyScript& dramas, std::uint32_t now)
{
    cSkillManager* skills = SKILLMANAGER;
    const cHaveSkillObject* learned = skills ? skills->GetPlayerHaveSkill(player.GetCharacterIdx(), skill.mSkillIdx)
                                             : nullptr;
    // A learned step below the step count also proves that the skill has at least one step, as
    // step 0 below requires.
    if (!learned || learned->GetStep() >= skill.mStepCount)
    {
        cServerLog::WriteLog("InitPlayerBlink - GetPlayerHaveSkill(%d,%d)", player.GetObjectId(), skill.mSkillIdx);
        return false;
    }
    if (InitCommon(player, skill, 0, uniqueIdx, dramas, now) != NORMAL_ATTACK_READY)
        return false;
    // The caster is his own target; the centre is where he lands.
    mTarget = mAttacker;
    mTargetPos[0] = x;
    mTargetPos[1] = y;
    float height = 0.0f;
    // Without a height for the landing point, the caster's present height is kept.
    if (cAIManager* ai = AIMANAGER; ai && ai->CalcHeight(mMapIdx, height, x, y))
        mTargetPos[2] = height;
    mApplyMode = SKILL_APPLY_BLINK;
    mSpeedRate = 1.0f; // the attack speed does not hasten a blink
    mCastTime = 0;
    mState = SKILL_STATE_WAIT_HIT;
    return true;
}

void cPlayerSkillObject::MoveToCenter(cBaseObject& attacker)
{
    // A caster who died before the blink applied stays where he fell.
    if (attacker.GetStateDie())
        return;
    // The destination is set together with the position, so that an earlier walk does not pull the
    // player away from the landing point.
    attacker.SetPosition(mTargetPos[0], mTargetPos[1]);
    if (auto* player = dynamic_cast<cPlayer*>(&attacker))
        player->Movement().SetDestination(mTargetPos[0], mTargetPos[1]);
}

// Looks the record up anew on each call and logs a failure with the name of the stage that asked.
// A returned record also has mSkillStep within its step count, so callers may index the step
// without testing it again.
const sPlayerSkill* cPlayerSkillObject::Skill(const char* where) const
{
    const cSkillScript* script = SKILLSCRIPT;
    const sPlayerSkill* skill = script ? script->GetPlayerSkill(mSkillIdx) : nullptr;
    if (!skill || mSkillStep >= skill->mStepCount)
    {
        cServerLog::WriteLog("cPlayerSkillObject[%d]::%s pSkillInfo[%d] == NULL", mAttacker.id, where, mSkillIdx);
        return nullptr;
    }
    return skill;
}

// Tells whether the use can do without a target object. Bound types 2, 4 and 5 always can; 0, 1
// and 3 only when the apply type is the caster himself. So bound 4 with apply 2 gives true, and
// bound 1 with apply 2 gives false. CastingObjectCheck then skips the target test, and
// SetCenterPos leaves the centre alone.
bool cPlayerSkillObject::TargetsCaster(const sPlayerSkill& skill) const
{
    const std::uint32_t bound = SkillBoundType(skill);
    const std::uint32_t apply = SkillApplyValueType(skill);
    return bound == 2 || bound == 4 || bound == 5 ||
           ((bound == 0 || bound == 1 || bound == 3) && (apply == 1 || apply == 1001 || apply == 1002));
}

// Only tells those around, the attacker included in the call, why the use ended. Removing the use
// is not done here.
void cPlayerSkillObject::SendEnd(cBaseObject& attacker, std::uint8_t reason)
{
    const MsgSkillUseEnd end{{NM_SKILL, NM_SKILL_USE_END}, mUniqueIdx, mAttacker, reason};
    Uses().World().SendAround(attacker, &end, sizeof(end), true);
}

// Uses the stored step and speed rate, so both must be final before the call. Without a skill
// manager no cool time is started.
void cPlayerSkillObject::StartCoolTime()
{
    if (cSkillManager* skills = SKILLMANAGER)
        skills->UpdateSkillCoolTime(mAttacker, mSkillIdx, mSkillStep, mSpeedRate);
}

// Checks whether a cast may go on. The first reason found is the one sent: a dead attacker comes
// before a missing record, then a blocking condition, then the target.
bool cPlayerSkillObject::CastingObjectCheck(cBaseObject& attacker)
{
    std::uint8_t reason = 0;
    const sPlayerSkill* skill = nullptr;
    if (attacker.GetStateDie())
        reason = SKILL_END_ATTACKER_DEAD;
    else if (!(skill = Skill("CastingObjectCheck")))
        reason = SKILL_END_NO_RECORD;
    else if (attacker.IsConditionBlocked(mSkillKind))
        reason = SKILL_END_CANCELLED;
    else if (!TargetsCaster(*skill))
    {
        cBaseObject* target = Uses().World().Find(mTarget);
        // Apply type 5 needs a dead target and all others a living one, so a target that dies or
        // revives during the cast can end it.
        const bool wantsDead = SkillApplyValueType(*skill) == 5;
        if (!target || target->GetStateDie() != wantsDead)
            reason = SKILL_END_TARGET;
    }
    if (reason == 0)
        return true;
    SendEnd(attacker, reason);
    return false;
}

// Charges the use and announces the cast. Everything is checked before anything is taken, so a
// refused use costs nothing. When the record is gone the use is queued for deletion instead of
// being ended with a message.
bool cPlayerSkillObject::RequireValue(cBaseObject& attacker)
{
    const sPlayerSkill* skill = Skill("RequireValue");
    if (!skill)
    {
        Uses().PushDeleteSkillObject(mAttacker.type, mAttacker.id, mUniqueIdx);
        return false;
    }
    auto* player = dynamic_cast<cPlayer*>(&attacker);
    if (!player)
        return false;
    const sSkillStep& step = skill->mSteps[mSkillStep];
    // Only the normal mode is paid for and starts its cool time here. The other modes go to
    // ItemMoveItemMissing, which looks again for the item of a vehicle or map change and returns 0
    // for the rest.
    if (mApplyMode == SKILL_APPLY_NORMAL)
    {
        // Health must be above the need while mana may equal it: a need of 100 HP refuses a player
        // with exactly 100 and accepts 101, but a cost of 100 MP is met by 100.
        if (player->GetHP() <= SkillStepNeedHP(step) || player->GetMP() < SkillUseMPCost(*player, step) ||
            !SkillUseItemsAvailable(*player, *skill, step))
        {
            SendEnd(attacker, SKILL_END_COST);
            return false;
        }
        PaySkillUse(*player, *skill, step, true);
        StartCoolTime();
    }
    else if (const std::uint8_t missing = ItemMoveItemMissing(*player); missing != 0)
    {
        SendEnd(attacker, missing);
        return false;
    }
    const std::uint32_t bound = SkillBoundType(*skill);
    // Bound types 4 and 5 announce the cast under another message number with the same layout.
    const std::uint8_t protocol = bound == 4 || bound == 5 ? NM_SKILL_POINT_CAST : NM_SKILL_CAST;
    // Position and mana are read after payment, so the others see the remaining mana.
    const MsgSkillCast done{{NM_SKILL, protocol}, mUniqueIdx, mAttacker, player->GetX(),
                                player->GetY(), player->GetMP(), player->GetMaxMP()};
    Uses().World().SendAround(attacker, &done, sizeof(done), true);
    // If the target has gone, no act influence starts, but the paid use still goes on.
    if (cBaseObject* target = Uses().World().Find(mTarget))
        StartSkillActInfluences(*skill, step, *player, target);
    return true;
}

// Moves the centre to where the target stands now, not where it stood at set-up. True also covers
// uses whose centre needs no change; false means that the record or the target is lost, or that
// the target is on another map.
bool cPlayerSkillObject::SetCenterPos()
{
    const sPlayerSkill* skill = Skill("SetCenterPos");
    if (!skill)
    {
        Uses().PushDeleteSkillObject(mAttacker.type, mAttacker.id, mUniqueIdx);
        return false;
    }
    const std::uint32_t bound = SkillBoundType(*skill);
    // Only bound types 0 and 3 follow a target object. The others keep the caster's place or the
    // point given at set-up.
    if ((bound != 0 && bound != 3) || TargetsCaster(*skill))
        return true;
    cBaseObject* target = Uses().World().Find(mTarget);
    if (!target || target->GetMapIndex() != mMapIdx)
        return false;
    mTargetPos[0] = target->GetX();
    mTargetPos[1] = target->GetY();
    mTargetPos[2] = target->GetHeight();
    return true;
}

// Chooses how targets are found. Bound type 0 takes the single target and ignores the apply type;
// otherwise the apply type picks the caster, an area or the party. With a failed centre, a missing
// record or an unlisted apply type, nothing is added.
void cPlayerSkillObject::TargetSelect(cBaseObject& attacker)
{
    if (mCenterFail)
        return;
    const sPlayerSkill* skill = Skill("TargetSelect");
    if (!skill)
        return;
    // Apply types 2, 1003 and 1004 are hostile areas and 3 a friendly one. In the drop-target mode
    // the hostile ones take the caster's own attackers instead, which is why that mode is tested
    // first.
    const std::uint32_t apply = SkillApplyValueType(*skill);
    if (SkillBoundType(*skill) == 0)
    {
        AddTarget(mTarget);
        CountTrialHit(attacker);
    }
    else if (apply == 1 || apply == 1001 || apply == 1002)
        AddTarget(mAttacker);
    else if (mApplyMode == SKILL_APPLY_DROP_TARGET && (apply == 2 || apply == 1003 || apply == 1004))
        SelectOwnAttackers(attacker, skill->mSteps[mSkillStep]);
    else if (apply == 2 || apply == 1003 || apply == 1004 || apply == 3)
        SelectArea(attacker, *skill, skill->mSteps[mSkillStep], apply != 3);
    else if (apply == 4 || apply == 1005 || apply == 1006)
        SelectParty(attacker, skill->mSteps[mSkillStep]);
}

void cPlayerSkillObject::CountTrialHit(cBaseObject& attacker)
{
    const ObjectKey target = mTarget; // packed: copied before it is read
    if (target.type != eOBJECTTYPE_MONSTER)
        return;
    // Only the trial count is lost when the monster is missing; TargetSelect has already added the
    // target.
    auto* monster = dynamic_cast<cMonster*>(Uses().World().Find(target));
    if (!monster)
    {
        cServerLog::WriteLog("cPlayerSkillObject::TargetSelect monster[%d] == NULL", target.id);
        return;
    }
    monster->CountTrialHit(attacker.GetObjectKey());
}

// Gathers the players around, and for a hostile use the monsters too, then keeps those that pass
// every test until the limit is reached. Players come first in the list, so with a limit of 3 and
// three fitting players no monster is taken.
void cPlayerSkillObject::SelectArea(cBaseObject& attacker, const sPlayerSkill& skill, const sSkillStep& step,
                                    bool hostile)
{
    auto* player = dynamic_cast<cPlayer*>(&attacker);
    cSkillUseWorld& world = Uses().World();
    SkillArea area;
    // The area lies around mTargetPos, which may be the caster, a ground point or the target's
    // place from SetCenterPos. The facing is the attacker's in each case.
    area.x = mTargetPos[0];
    area.y = mTargetPos[1];
    area.z = mTargetPos[2];
    area.facing = attacker.GetDirection();
    area.range = SkillStepAreaRange(step);
    area.length = SkillStepAreaLength(step);
    area.centreRadius = attacker.GetObjectRadius();
    area.ahead = SkillAreaRunsAhead(SkillBoundType(skill));
    const std::uint32_t most = MostTargets(attacker, step);

    std::vector<ObjectKey> candidates;
    std::vector<std::uint32_t> ids;
    world.PlayersAround(attacker, ids);
    for (const std::uint32_t id : ids)
        candidates.push_back({eOBJECTTYPE_PLAYER, id});
    if (hostile)
    {
        // Cleared so that the player ids from above are not added again as monsters.
        ids.clear();
        if (const cGridManager* grid = GRIDMANAGER)
            grid->GetAroundMonsterList(&attacker, ids);
        for (const std::uint32_t id : ids)
            candidates.push_back({eOBJECTTYPE_MONSTER, id});
    }
    for (const ObjectKey& key : candidates)
    {
        if (mTargetList.size() >= most)
            break;
        // Each candidate is looked up anew, since the lists give only ids; the dead and those on
        // another map are passed over.
        cBaseObject* object = world.Find(key);
        if (!object || object->GetStateDie() || object->GetMapIndex() != mMapIdx ||
            !InSkillArea(area, object->GetX(), object->GetY(), object->GetHeight(), object->GetObjectRadius()))
            continue;
        // Hostile uses spare the caster and the players he may not attack; friendly ones reach any player.
        const bool self = key == mAttacker;
        // If the attacker is not a player there is no one to ask about permission, and a hostile
        // use then spares all players.
        if (hostile && (self || (IsPlayerType(key.type) && !(player && player->Attack().CanAttackPlayer(key.id)))))
            continue;
        AddTarget(key);
    }
}

// Used by the drop-target mode: takes the monsters that the player's attack component gives within
// reach and not those of the whole area. The step's target limit is not applied here.
void cPlayerSkillObject::SelectOwnAttackers(cBaseObject& attacker, const sSkillStep& step)
{
    const auto* player = dynamic_cast<const cPlayer*>(&attacker);
    if (!player)
        return;
    std::vector<ObjectKey> monsters;
    player->Attack().SelectSummonTarget(monsters, GetContactDistance(&attacker, nullptr, SkillStepAreaRange(step)));
    for (const ObjectKey& key : monsters)
        AddTarget(key);
}

// The step's own limit combined with the attacker's condition state 19. It is worked out on each
// call, so a change in that condition during the use counts.
std::uint32_t cPlayerSkillObject::MostTargets(cBaseObject& attacker, const sSkillStep& step) const
{
    return SkillMaxTargets(SkillStepMaxTarget(step), static_cast<std::int32_t>(attacker.GetConditionState(19)));
}

// Adds the caster and then the members of his group within range of the centre. Without a party,
// or with a party of another type, the caster alone can be chosen.
void cPlayerSkillObject::SelectParty(cBaseObject& attacker, const sSkillStep& step)
{
    auto* caster = dynamic_cast<cPlayer*>(&attacker);
    if (!caster)
        return;
    cSkillUseWorld& world = Uses().World();
    const float range = SkillStepAreaRange(step);
    const auto inRange = [this, caster, range](cBaseObject& object) {
        // The reach is worked out for each object, since the contact distance takes both objects
        // into account. Squares are compared to avoid a root: with a reach of 5, offsets of 3 and
        // 4 give 25 and still count. Height plays no part.
        const float reach = GetContactDistance(caster, &object, range);
        const float dx = object.GetX() - mTargetPos[0];
        const float dy = object.GetY() - mTargetPos[1];
        return dx * dx + dy * dy <= reach * reach;
    };
    // The caster is tested like the others, because the centre may lie away from him.
    if (inRange(*caster))
        AddTarget(mAttacker);
    const cPartyPort* parties = PARTYPORT;
    const cParty* party = parties ? parties->FindParty(caster->GetPartyIdx()) : nullptr;
    if (!party)
        return;
    // A normal party is one group; a union's members are those of the caster's group.
    std::vector<std::uint32_t> members;
    // The slots of a union lie group after group, so group 2 begins at slot 2 * MAX_PARTYUSER. An
    // id of 0 marks an empty slot and is skipped, and a group index below 0 adds no one.
    if (party->GetType() == ePARTY_TYPE_NORMAL)
        party->ForEachMember([&members](std::uint32_t, std::uint32_t id) { members.push_back(id); });
    else if (party->GetType() == ePARTY_TYPE_UNION || party->GetType() == ePARTY_TYPE_UNION_ONLYPVP)
        if (const int group = party->GetGroupIndex(caster->GetObjectId()); group >= 0)
            for (std::uint32_t slot = 0; slot < MAX_PARTYUSER; ++slot)
                if (const std::uint32_t id = party->GetSlot(static_cast<std::uint32_t>(group) * MAX_PARTYUSER + slot))
                    members.push_back(id);
    // The caster's own entry does not count toward the most.
    const std::size_t most = MostTargets(attacker, step) + (mTargetList.empty() ? 0 : 1);
    for (const std::uint32_t id : members)
    {
        // With a limit of 4 and the caster already listed, the loop stops at 5 entries, which are
        // the caster and four members.
        if (mTargetList.size() >= most)
            break;
        // The caster is left out because he was handled above. Members must be on the map of the
        // use, but unlike in SelectArea their death is not tested.
        cBaseObject* member = id != caster->GetObjectId() ? world.Find({eOBJECTTYPE_PLAYER, id}) : nullptr;
        if (member && member->GetMapIndex() == mMapIdx && inRange(*member))
            AddTarget(member->GetObjectKey());
    }
}

void cPlayerSkillObject::SendPartyApply(cBaseObject& attacker, const sSkillStep& step,
                                        const SkillApplyParams& params)
{
    // The party is picked afresh when the effect applies, so members who moved since TargetSelect
    // are judged by their present place. Without clearing, the earlier choice would remain. After
    // a failed centre the list stays empty.
    mTargetList.clear();
    if (!mCenterFail)
        SelectParty(attacker, step);
    SendApply(attacker, params);
}

// Sends the use to the handler for its skill type, and for the apply type also by mApplyMode. The
// special modes are tested before the plain apply, which would otherwise take them. Blink, the
// cool time reset and unlisted types call StartHits directly.
void cPlayerSkillObject::ApplyDamage(cBaseObject& attacker)
{
    const sPlayerSkill* skill = Skill("ApplyDamage");
    if (!skill)
    {
        Uses().PushDeleteSkillObject(mAttacker.type, mAttacker.id, mUniqueIdx);
        return;
    }
    const sSkillStep& step = skill->mSteps[mSkillStep];
    const std::uint32_t type = SkillType(*skill);
    if (type == SKILL_EFFECT_DAMAGE || type == SKILL_EFFECT_MANA_DAMAGE)
    {
        SkillDamageParams params;
        // The attribute the player's range bonuses and his damage roll share.
        params.attributeType = SkillRangeType(*skill) == 2 ? 2 : 1;
        params.applyType[0] = step.mCodeD;
        params.applyType[1] = step.mCodeE;
        params.applyValue[0] = step.mValueD;
        params.applyValue[1] = step.mValueE;
        // Both the normal and the critical value go along, so the choice between them can be made
        // for each blow later on.
        params.skillHit = SkillStepDamage(step, false);
        params.skillCrit = SkillStepDamage(step, true);
        // Type 2 takes HP; type 5 runs through the same calculation with this flag false.
        params.toHP = type == SKILL_EFFECT_DAMAGE;
        params.shotType = SkillShotType(*skill);
        params.influenceIdx = step.mInfluenceIdx;
        SendDamage(attacker, params);
    }
    else if (type == SKILL_EFFECT_HEAL)
        SendHeal(attacker, {{step.mCodeD, step.mCodeE},
                            {step.mValueD, step.mValueE},
                            SkillShotType(*skill),
                            step.mInfluenceIdx});
    else if (type == SKILL_EFFECT_APPLY && mApplyMode == SKILL_APPLY_BLINK)
    {
        // The caster is moved before the hits start, so they begin with him already at the landing
        // point unless he is dead.
        MoveToCenter(attacker);
        StartHits();
    }
    else if (type == SKILL_EFFECT_APPLY && mApplyMode == SKILL_APPLY_DROP_TARGET)
        SendDelTarget(attacker, SkillStepDamage(step, false));
    else if (type == SKILL_EFFECT_APPLY && mApplyMode == SKILL_APPLY_RESET_COOL_TIMES)
    {
        // The other skills are made ready first; the hits are then started here, as no damage or
        // apply is sent in this mode.
        ResetCoolTimes(attacker);
        StartHits();
    }
    else if (type == SKILL_EFFECT_APPLY)
        SendApply(attacker, ApplyParamsOf(*skill, step));
    else if (type == SKILL_TYPE_PARTY_APPLY)
        SendPartyApply(attacker, step, ApplyParamsOf(*skill, step));
    else if (type == SKILL_TYPE_PORTAL)
        AddPortal(attacker, step.mInfluenceIdx);
    else
        StartHits();
}

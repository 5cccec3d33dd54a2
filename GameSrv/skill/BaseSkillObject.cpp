/*
 * Runs one skill use frame by frame. Process passes through its states in order, so a single call
 * can go from the end of the cast to the first dealt hit, and it stops early only where a state
 * must wait for time. The subclass hooks supply checks, costs, targets and the result; ApplyDamage
 * has to end in StartHits, which sets the clock base that ApplyHP times later hits from.
 * mDetailPos is the shared cursor into both the drama's hits and each target's details. A finished
 * use is queued with mUses, not destroyed inside its own Process.
 */
#include "GameSrv/skill/BaseSkillObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Critical hits are told apart when they are dealt.
constexpr std::uint8_t HIT_CRITICAL = 2;
constexpr std::uint8_t HIT_NONE = 5;

// A vector shorter than 0.000001 becomes zero instead of being divided by almost nothing.
// MoveCenter relies on this: a zero direction gives a zero dot product, which it reads as arrival.
void Normalise(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length < 0.000001f)
    {
        x = y = 0.0f;
        return;
    }
    x /= length;
    y /= length;
}

void SortUnique(std::vector<std::uint32_t>& ids)
{
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}
} // namespace

cBaseSkillObject::cBaseSkillObject(cSkillUses& uses) : mUses(uses)
{
}

cBaseSkillObject::~cBaseSkillObject()
{
    // Index 0 means none was assigned, so there is nothing to free.
    if (mUniqueIdx != 0)
        mUses.FreeIdx(mUniqueIdx);
}

void cBaseSkillObject::SetDrama(const DramaState* drama)
{
    // Only the pointer is kept, so the drama must outlive its use here. A null one leaves zero
    // hits, and ApplyHP then answers false at once.
    mDrama = drama;
    mDetailCnt = drama ? static_cast<std::uint32_t>(drama->hits.size()) : 0;
    mDetailPos = 0;
}

SkillTargetInfo& cBaseSkillObject::AddTarget(const ObjectKey& key)
{
    // The returned reference holds only until the next AddTarget, which may move the vector's
    // storage.
    SkillTargetInfo& target = mTargetList.emplace_back();
    target.key = key;
    return target;
}

void cBaseSkillObject::StartHits()
{
    mDamageTick = mNow;
    if (mDrama && mDetailPos < mDetailCnt)
        mApplyTick = mNow + mDrama->hits[mDetailPos].time;
}

void cBaseSkillObject::Process(std::uint32_t elapsed, std::uint32_t now)
{
    mNow = now;
    cBaseObject* attacker = mUses.World().Find(mAttacker);
    // An attacker who is gone or on another map ends the use; the state blocks are skipped and
    // control drops to the queueing at the bottom.
    if (!attacker || attacker->GetMapIndex() != mMapIdx)
    {
        SendSkillTargetDelete();
        mState = SKILL_STATE_ENDED;
    }
    if (attacker && mState != SKILL_STATE_ENDED)
    {
        // Checked ahead of the states, so a hit due in the frame the channel runs out is no longer
        // dealt.
        if (mIsChanneling && mChannelEndTick <= now)
            EndChannel(*attacker);

        if (mState == SKILL_STATE_CASTING)
        {
            // A failed check has told the watchers the use ended: it pays nothing and deals nothing.
            if (!CastingObjectCheck(*attacker))
                mState = SKILL_STATE_ENDED;
            else if (now - mStartTick >= mCastTime)
                mState = RequireValue(*attacker) ? SKILL_STATE_WAIT_HIT : SKILL_STATE_ENDED;
        }

        if (mState == SKILL_STATE_WAIT_HIT)
        {
            // The speed rate stretches the time waited, not the hit time. With start 1000, cast
            // 500, now 1900 and rate 1.5, 400 ms count as 600, so a hit time of 600 is reached.
            const float waited = static_cast<float>(now - mCastTime - mStartTick) * mSpeedRate;
            // A dead attacker's use skips the rest of the wait, and a projectile its flight, and
            // goes straight to the result. With a hit time of 1000, death at 600 gives flag 1 and
            // at 800 gives flag 2.
            if (attacker->GetStateDie())
            {
                mState = SKILL_STATE_RESULT;
                mDieFlag = waited < 0.7f * static_cast<float>(mHitTime) ? 1 : 2;
            }
            else if (waited < static_cast<float>(mHitTime))
                return;
            else if (mIsBullet)
                mState = SKILL_STATE_FLIGHT;
            else
            {
                if (mApplyMode == SKILL_APPLY_NORMAL)
                    SetCenterPos();
                mState = SKILL_STATE_RESULT;
            }
            // Reached only in the frame the wait is over, since waiting frames return above. A
            // failed check overrides the state just chosen.
            if (mIsChanneling && !CastingObjectCheck(*attacker))
                mState = SKILL_STATE_ENDED;
        }

        if (mState == SKILL_STATE_FLIGHT)
        {
            // The point is set again before every move, so the projectile steers at where the
            // target is now.
            if (!SetCenterPos())
            {
                mCenterFail = 1;
                mState = SKILL_STATE_RESULT;
            }
            else if (MoveCenter(elapsed))
                mState = SKILL_STATE_RESULT;
        }

        if (mState == SKILL_STATE_RESULT)
        {
            // A projectile that lost its target hits nobody.
            if ((mApplyMode == SKILL_APPLY_NORMAL || mApplyMode == SKILL_APPLY_DROP_TARGET) && !mCenterFail)
                TargetSelect(*attacker);
            // Runs in every apply mode, even with no targets chosen. The next state is written
            // afterwards and replaces one set inside the call.
            ApplyDamage(*attacker);
            mState = SKILL_STATE_APPLY;
        }

        if (mState == SKILL_STATE_APPLY)
        {
            // At most one hit is dealt per frame: if two are already due, the second waits for the
            // next call.
            if (mApplyTick > now)
                return;
            if (!ApplyHP(*attacker))
            {
                if (mIsChanneling)
                    NextChannelCycle(now);
                else
                    mState = SKILL_STATE_ENDED;
            }
        }
    }
    if (mState == SKILL_STATE_ENDED)
        mUses.PushDeleteSkillObject(mAttacker.type, mAttacker.id, mUniqueIdx);
}

void cBaseSkillObject::EndChannel(cBaseObject& attacker)
{
    // Only player-type attackers are put back to idle; the end message goes out for the others
    // too.
    if (IsPlayerType(mAttacker.type))
        mUses.World().SetIdle(attacker, "cBaseSkillObject::Process ChannelingSkillCancel pAttacker[%d,%d,%d,%d]->"
                                        "ChangeState( eOBJECT_STATE_IDLE ) == false");
    const MsgSkillUseUnique end{{NM_SKILL, NM_SKILL_USE_END}, mUniqueIdx};
    mUses.World().SendAround(attacker, &end, sizeof(end), true);
    mState = SKILL_STATE_ENDED;
}

void cBaseSkillObject::NextChannelCycle(std::uint32_t now)
{
    // The next cycle starts past the cast state, so RequireValue is not called again and the costs
    // are not paid twice. Targets are chosen afresh and the hit cursor is rewound.
    mStartTick = now;
    SetDrama(mChannelDrama);
    mTargetList.clear();
    mState = SKILL_STATE_WAIT_HIT;
}

bool cBaseSkillObject::MoveCenter(std::uint32_t elapsed)
{
    const float seconds = static_cast<float>(elapsed) / 1000.0f;
    float dx = mTargetPos[0] - mCenterPos[0];
    float dy = mTargetPos[1] - mCenterPos[1];
    Normalise(dx, dy);
    const float nextX = mCenterPos[0] + dx * mBulletSpeed * seconds;
    const float nextY = mCenterPos[1] + dy * mBulletSpeed * seconds;
    float rx = mTargetPos[0] - nextX;
    float ry = mTargetPos[1] - nextY;
    Normalise(rx, ry);
    // The step is taken only if the target still lies ahead of the new position. At speed 60 and
    // 100 ms a step is 6: towards a target 10 away the first step moves to 6, while the second
    // would reach 12, where the direction flips and the dot product is -1. That counts as arrival,
    // and the centre stays at 6.
    if (rx * dx + ry * dy > 0.0f)
    {
        mCenterPos[0] = nextX;
        mCenterPos[1] = nextY;
        return false;
    }
    return true;
}

bool cBaseSkillObject::ApplyHP(cBaseObject& attacker)
{
    // The cursor also indexes each target's fixed array of details, so it must stay below
    // SKILL_MAX_HITS whatever the drama holds.
    if (!mDrama || mDetailPos >= mDetailCnt || mDetailPos >= SKILL_MAX_HITS)
        return false;
    cSkillUseWorld& world = mUses.World();
    for (const SkillTargetInfo& target : mTargetList)
    {
        cBaseObject* object = world.Find(target.key);
        if (!object || object->GetStateDie())
            continue;
        const SkillHitDetail& hit = target.detail[mDetailPos];
        std::uint32_t dealt = 0;
        if (hit.hp > 0)
        {
            // HPDamage runs only when DuelLastAttack answers false; either way, dealt is what goes
            // into the damage record below.
            if (!world.DuelLastAttack(mAttacker, *object, static_cast<std::uint32_t>(hit.hp), dealt))
                // No message of the target's own (the queued notice tells the HP); a critical hit is its death kind.
                dealt = object->HPDamage(mAttacker, static_cast<std::uint32_t>(hit.hp), nullptr, 0,
                                         hit.result == HIT_CRITICAL ? 1 : 0);
        }
        else if (hit.hp < 0)
            object->HPAdd(static_cast<std::uint32_t>(-static_cast<std::int64_t>(hit.hp)), 1, mAttacker.type,
                          mAttacker.id, 0, mThreat);
        if (hit.mp > 0)
            object->MPDamage(mAttacker.type, mAttacker.id, static_cast<std::uint32_t>(hit.mp), 1);
        if (hit.hp != 0 || hit.mp != 0)
            mUses.PushHPUpdate(*object, mAttacker, hit.result);
        // A heal is recorded with 0 damage but full threat, a miss with no threat.
        object->AddTakeDamage(mAttacker, dealt, hit.result == HIT_NONE ? 0 : mThreat, 1);
        // Death is tested again because the damage above may just have killed the target.
        if (hit.result != HIT_NONE && !object->GetStateDie())
            object->OnHitReaction(target.effectCode, attacker, target.effectValue);
    }

    if (!attacker.GetStateDie())
    {
        // The second pass settles what comes back to the attacker. It skips only missing targets,
        // so one killed by this very hit still reflects and feeds drains.
        for (const SkillTargetInfo& target : mTargetList)
        {
            if (!world.Find(target.key))
                continue;
            const SkillHitDetail& hit = target.detail[mDetailPos];
            // Reflect and drain are offset first, in 64 bits so the subtraction cannot overflow.
            // Reflect 30 against drain 50 gives -20, which heals the attacker by 20.
            const std::int64_t net = static_cast<std::int64_t>(hit.reflect) - hit.hpDrain;
            const bool onHP = hit.result == 1 || hit.result == HIT_CRITICAL;
            const bool onMP = hit.result == 3 || hit.result == 4;
            if (net >= 1)
            {
                std::uint32_t dealt = 0;
                const auto amount = static_cast<std::uint32_t>(net);
                // onHP and onMP are never both true, so when DuelLastAttack answers true the mana
                // branch is not taken either.
                if (onHP && !world.DuelLastAttack(target.key, attacker, amount, dealt))
                    dealt = attacker.HPDamage(target.key, amount, nullptr, 0, 0);
                else if (onMP)
                {
                    attacker.MPDamage(target.key.type, target.key.id, amount, 1);
                    dealt = amount;
                }
                attacker.AddTakeDamage(target.key, dealt, mThreat, 1);
            }
            else if (net < 0)
            {
                const auto amount = static_cast<std::uint32_t>(-net);
                if (onHP)
                    attacker.HPAdd(amount, 1, target.key.type, target.key.id, 0, 0);
                else if (onMP)
                    attacker.MPAdd(amount, 1);
            }
            // Unlike the net amount, the mana drain is applied whatever the hit's result is.
            if (hit.mpDrain > 0)
                attacker.MPAdd(static_cast<std::uint32_t>(hit.mpDrain), 1);
            else if (hit.mpDrain < 0)
                attacker.MPDamage(target.key.type, target.key.id,
                                  static_cast<std::uint32_t>(-static_cast<std::int64_t>(hit.mpDrain)), 1);
            if (net != 0 || hit.mpDrain != 0)
                mUses.PushHPUpdate(attacker, mAttacker, 1);
        }
    }

    ++mDetailPos;
    // A longer drama is cut here after its tenth hit. One of exactly ten also ends through this
    // branch and is logged.
    if (mDetailPos >= SKILL_MAX_HITS)
    {
        cServerLog::WriteLog("cBaseSkillObject::ApplyHP mDetailPos[%d] >= 10", mDetailPos);
        return false;
    }
    if (mDetailPos >= mDetailCnt)
        return false;
    // Hit times count from the result, not from the previous hit: with a result at 10000 and hits
    // at 200 and 500, the second falls at 10500.
    mApplyTick = mDamageTick + mDrama->hits[mDetailPos].time;
    return true;
}

void cBaseSkillObject::SendSkillTargetDelete()
{
    cSkillUseWorld& world = mUses.World();
    // Room for the head is reserved in front, because its count is known only after the loop.
    std::vector<std::uint8_t> message(sizeof(SkillUseResultHead));
    std::vector<std::uint32_t> around;
    std::uint8_t count = 0;
    for (const SkillTargetInfo& target : mTargetList)
    {
        cBaseObject* object = world.Find(target.key);
        // The count is one byte, so targets past 255 are left out of the message.
        if (!object || count == UINT8_MAX)
            continue;
        const SkillUseApplyEntry entry{target.key, 0};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&entry);
        message.insert(message.end(), bytes, bytes + sizeof(entry));
        world.PlayersAround(*object, around);
        ++count;
    }
    SkillUseResultHead head{{NM_SKILL, NM_SKILL_USE_APPLY}, mUniqueIdx, mAttacker.type, mSkillIdx, 0, mAttackIdx,
                            mMonsterForm, 0, count};
    std::memcpy(message.data(), &head, sizeof(head));
    // A player near several targets must get the message once.
    SortUnique(around);
    world.SendToEach(around, message.data(), static_cast<std::uint32_t>(message.size()));
}

#pragma once
// One use of a skill or a normal attack by one attacker, from the cast to its last hit: the per-frame state machine
// (cast, wait for the blow, projectile flight, targets and result, hit by hit, and the channel's next cycle), the
// chosen targets with their hits, and the application of the hits. What differs by attacker (checks, costs, the
// centre, the targets and the result) is the subclasses'.
#include <array>
#include <cstdint>
#include <vector>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/skill/DramaState.h"

class cBaseObject;
class cSkillUses;

// One hit on one target, as the result computed it and the application later deals it.
struct SkillHitDetail
{
    std::int32_t hp = 0; // taken; negative: healed
    std::int32_t mp = 0;
    std::uint8_t result = 0; // 1 hit, 2 critical, 3 and 4 the same on mana, 5 none
    std::int32_t reflect = 0;
    std::int32_t hpDrain = 0; // the attacker gains; negative: loses
    std::int32_t mpDrain = 0;
};

inline constexpr std::uint32_t SKILL_MAX_HITS = 10;

// One chosen target. Its hit reaction is its own: a later target's resistance does not take it away.
struct SkillTargetInfo
{
    ObjectKey key{};
    std::uint32_t detailCnt = 0;
    std::array<SkillHitDetail, SKILL_MAX_HITS> detail{};
    std::uint16_t effectCode = 0; // hit reaction 405, 406 or 414 still due, else 0
    std::uint32_t effectValue = 0;
};

enum eSkillUseState : std::uint32_t
{
    SKILL_STATE_CASTING = 0,
    SKILL_STATE_WAIT_HIT = 1,
    SKILL_STATE_FLIGHT = 2,
    SKILL_STATE_RESULT = 3,
    SKILL_STATE_APPLY = 4,
    SKILL_STATE_ENDED = 5,
};

// What the use does beside its targets' influences and hit reactions.
enum eSkillApplyMode : std::uint32_t
{
    SKILL_APPLY_NORMAL = 0,
    SKILL_APPLY_MAP_CHANGE = 1,
    SKILL_APPLY_VEHICLE = 2,
    SKILL_APPLY_BLINK = 3,
    SKILL_APPLY_DROP_TARGET = 4,
    SKILL_APPLY_PAID_MAP_CHANGE = 5,
    SKILL_APPLY_RESET_COOL_TIMES = 6,
};

class cBaseSkillObject
{
public:
    explicit cBaseSkillObject(cSkillUses& uses);
    virtual ~cBaseSkillObject();
    cBaseSkillObject(const cBaseSkillObject&) = delete;
    cBaseSkillObject& operator=(const cBaseSkillObject&) = delete;

    // Destroys the use and gives its storage back to where it came from.
    virtual void Release() = 0;

    // One frame: as many states as the time allows.
    void Process(std::uint32_t elapsed, std::uint32_t now);
    // Moves the projectile one frame on; true when it reached (or passed) the point.
    bool MoveCenter(std::uint32_t elapsed);
    // Deals the next hit to every target; false when it was the last one.
    virtual bool ApplyHP(cBaseObject& attacker);
    // Tells those who see the attacker and the targets that the use lets its targets go.
    void SendSkillTargetDelete();

    std::uint32_t GetUniqueIdx() const { return mUniqueIdx; }
    std::uint32_t GetState() const { return mState; }
    const ObjectKey& GetAttacker() const { return mAttacker; }
    std::uint32_t GetSkillIdx() const { return mSkillIdx; }
    std::uint32_t GetSkillKind() const { return mSkillKind; }
    std::uint32_t GetAttackIdx() const { return mAttackIdx; }
    bool IsBullet() const { return mIsBullet != 0; }
    bool IsChanneling() const { return mIsChanneling != 0; }
    // Hits of the drama still to come after the current one.
    bool HasMoreHits() const { return mDetailCnt > mDetailPos + 1; }
    std::uint8_t GetDieFlag() const { return mDieFlag; }
    const std::vector<SkillTargetInfo>& GetTargets() const { return mTargetList; }

protected:
    // Each frame of the cast: false ends the use (its subclass told the watchers why).
    virtual bool CastingObjectCheck(cBaseObject& attacker) = 0;
    // Once the cast is over: pays the costs; false ends the use.
    virtual bool RequireValue(cBaseObject& attacker) = 0;
    // Puts the point on the target; false when the target is gone.
    virtual bool SetCenterPos() = 0;
    virtual void TargetSelect(cBaseObject& attacker) = 0;
    // Computes and sends the result; it ends by calling StartHits.
    virtual void ApplyDamage(cBaseObject& attacker) = 0;

    // The result is out: the hits start in this frame, the first at its own time.
    void StartHits();
    // Takes the hits of a drama (at most the state machine's ten are ever dealt).
    void SetDrama(const DramaState* drama);
    SkillTargetInfo& AddTarget(const ObjectKey& key);
    cSkillUses& Uses() { return mUses; }

    std::uint32_t mUniqueIdx = 0;
    std::uint32_t mState = SKILL_STATE_WAIT_HIT;
    ObjectKey mAttacker{};
    ObjectKey mTarget{};
    float mTargetPos[3] = {0.0f, 0.0f, 0.0f}; // x, y, ground height
    std::uint16_t mMapIdx = 0;
    std::uint32_t mStartTick = 0;
    std::uint32_t mHitTime = 0;
    std::uint32_t mCastTime = 0;
    std::uint8_t mIsBullet = 0;
    float mBulletSpeed = 0.0f;
    float mCenterPos[2] = {0.0f, 0.0f};
    const DramaState* mDrama = nullptr; // its hits are the ones dealt
    std::uint32_t mDetailCnt = 0;
    std::uint32_t mDetailPos = 0;
    std::uint32_t mDamageTick = 0;
    std::uint32_t mApplyTick = 0;
    float mSpeedRate = 1.0f;
    std::uint32_t mAttackIdx = 0;
    std::uint32_t mSkillIdx = 0;
    std::uint32_t mSkillKind = 0;
    std::uint8_t mDieFlag = 0; // 1 the attacker died before 70 % of the hit time, 2 later
    std::uint8_t mCenterFail = 0;
    std::uint8_t mMonsterForm = 0;
    std::uint32_t mAttackType = 1;
    std::uint32_t mApplyMode = SKILL_APPLY_NORMAL;
    std::uint32_t mApplyParam = 0;
    std::uint32_t mThreat = 0;
    std::vector<SkillTargetInfo> mTargetList;
    std::uint8_t mIsChanneling = 0;
    const DramaState* mChannelDrama = nullptr;
    std::uint32_t mChannelEndTick = 0;
    std::uint32_t mNow = 0; // the game clock of the frame being processed

private:
    void EndChannel(cBaseObject& attacker);
    void NextChannelCycle(std::uint32_t now);

    cSkillUses& mUses;
};

#pragma once
// One influence on one world object: a buff or debuff with a duration, a switch (an aura source or a toggle with
// an upkeep), an aura copy, a totem effect, damage or healing over time and guards. The skill manager creates,
// indexes, ticks and destroys it; it resolves the bearer and the caster each time and hands them in, and the
// influence reports what the clients must hear through the events it is given.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/db/InfluenceRecords.h"
#include "GameSrv/world/influence/InfluenceFields.h"
#include "common/Timestamp.h"

class cBaseObject;

enum eINFLUENCEMODE : std::uint32_t
{
    eINFMODE_TIMED = 0,
    eINFMODE_SWITCH = 1,
    eINFMODE_AURACOPY = 2,
    eINFMODE_TOTEM = 3,
};

// Whom an aura source spreads its copies to.
enum eAURACOPYTYPE : std::uint32_t
{
    AURA_COPY_SELF = 1,
    AURA_COPY_HOSTILE = 2,
    AURA_COPY_FRIENDLY = 3,
    AURA_COPY_PARTY = 4,
};

enum eINFGUARDTYPE : std::uint8_t
{
    eINFGUARDTYPE_NONE = 0,
    eINFGUARDTYPE_PHYSICAL = 1,
    eINFGUARDTYPE_MAGIC = 2,
    eINFGUARDTYPE_BOTH = 3,
    eINFGUARDTYPE_COUNT = 4,
};

// The caster's values an over-time effect keeps from its set-up: taken by the skill manager from the caster.
struct InfluenceCasterSnapshot
{
    std::uint8_t level = 0;
    std::uint32_t minAttack = 0;
    std::uint32_t maxAttack = 0;
    std::uint32_t healPower = 0;
    std::uint32_t stepValue = 0;
};

// What an over-time tick tells the world: the skill manager sends and queues them.
class cInfluenceEvents
{
public:
    virtual ~cInfluenceEvents() = default;
    // NM_SKILL notice of an HP or MP change (protocols 72 to 80): unique index, the changed object, amount.
    virtual void InfluenceNotice(std::uint8_t protocol, std::uint32_t uniqueIdx, const ObjectKey& object,
                                 std::int16_t amount) = 0;
    // Hit-point damage that a duel's last-attack rule takes over: true and the amount taken when it does.
    virtual bool DuelLastAttack(const ObjectKey&, cBaseObject&, std::uint32_t, std::uint32_t&) { return false; }
};

class cInfluenceObject
{
public:
    struct Setup
    {
        ObjectKey attacker{};
        ObjectKey target{};
        std::uint32_t uniqueIdx = 0;
        std::uint32_t influenceIdx = 0;
        std::uint32_t skillIdx = 0;
        std::uint32_t mode = eINFMODE_TIMED;
        std::uint32_t parentIdx = 0; // aura copy: the source's unique index; totem effect: the totem id
        std::uint32_t totalTime = 0; // totem effect
        std::uint32_t* remainTime = nullptr; // in: time carried from a replaced influence; out: 0 when not stacked
        std::uint16_t auraRadius = 0; // switch: the caster's step radius
        std::uint32_t auraCopyType = 1;
    };

    // False when the influence must not be added (the reason is logged).
    bool Init(const sInfluenceInfo& script, const Setup& setup, cBaseObject& bearer, cBaseObject* caster,
              const InfluenceCasterSnapshot& snapshot, std::uint32_t now);
    // A saved influence of a player, paused until the player stands on the grid.
    bool RestorePlayerInfluence(const sInfluenceInfo& script, std::uint32_t playerId, std::uint32_t uniqueIdx,
                                const InfluenceSaveRow& row, std::uint32_t now);

    // One tick; false when the influence must end. The caster may be gone.
    bool Process(const sInfluenceInfo& script, std::uint32_t now, cBaseObject* bearer, cBaseObject* caster,
                 cInfluenceEvents& events);
    void DotInfluence(const sInfluenceInfo& script, std::uint16_t kind, std::int32_t value, std::uint32_t tickTime,
                      cBaseObject& bearer, cBaseObject* caster, cInfluenceEvents& events);

    void PauseInfluenceTime(std::uint32_t now);
    void ResetInfluenceTime(const sInfluenceInfo& script, std::uint32_t now);

    // Guard against damage of attack type 1 (physical) or 2 (magic): the damage is lowered in place.
    bool AbsorbDamage(std::uint8_t attackType, std::uint32_t& damage);
    bool UseGuardCount();

    bool IsSaveTarget(const sInfluenceInfo* script, bool periodic) const;
    void SetDBRecord(const sInfluenceInfo& script, InfluenceSaveRow& row, std::uint32_t now) const;
    bool SetDbIndex(std::int32_t index);

    std::uint32_t GetUniqueIdx() const { return mUniqueIdx; }
    std::uint32_t GetInfluenceIdx() const { return mInfluenceIdx; }
    std::uint32_t GetSkillIdx() const { return mSkillIdx; }
    std::int32_t GetDbIndex() const { return mDbIndex; }
    const ObjectKey& GetTarget() const { return mTarget; }
    const ObjectKey& GetAttacker() const { return mAttacker; }
    std::uint32_t GetInfluenceKind() const { return mInfluenceKind; }
    std::uint32_t GetParentIdx() const { return mParentIdx; }
    std::uint32_t GetAuraCopyType() const { return mAuraCopyType; }
    std::uint16_t GetAuraRadius() const { return mAuraRadius; }
    // Whom a switch spreads to (its copy type) and how far.
    void SetAuraInfo(std::uint32_t copyType, std::uint16_t radius)
    {
        mAuraCopyType = copyType;
        mAuraRadius = radius;
    }
    bool IsRealTime() const { return mRealTime; }
    bool IsRun() const { return mIsRun; }
    std::uint32_t GetStartTick() const { return mStartTick; }
    std::uint32_t GetRemainTime() const { return mRemainTime; }
    // Running time left at now (what a paused influence keeps).
    std::uint32_t RemainingAt(std::uint32_t now) const;
    const TIMESTAMP_STRUCT& GetEndDate() const { return mEndDate; }
    std::uint8_t GetGuardType() const { return mGuardType; }
    std::uint8_t GetGuardSubType() const { return mGuardSubType; }
    std::uint8_t GetGuardPercent() const { return mGuardPercent; }
    std::uint8_t GetGuardCount() const { return mGuardCount; }
    std::uint16_t GetGuardValue() const { return mGuardValue; }
    bool IsFinished() const { return mFinished; }
    // It holds status-plus kind 554: a hit on its stunned bearer ends it.
    bool EndsOnHit() const { return mHasCondition554; }
    // The check of a totem effect's totem, of an aura copy's source, or an aura source's spreading is due (every
    // second); the next one is set.
    bool CheckDue(std::uint32_t now);
    void SetFinished() { mFinished = true; }
    // The removal is announced to the area and the bearer's status recomputed unless these are cleared.
    bool GetNotifyOnEnd() const { return mNotifyOnEnd; }
    void SetNotifyOnEnd(bool on) { mNotifyOnEnd = on; }
    bool GetRecalcOnEnd() const { return mRecalcOnEnd; }
    void SetRecalcOnEnd(bool on) { mRecalcOnEnd = on; }

private:
    bool SetGuards(const sInfluenceInfo& script, bool logged);
    std::uint32_t EndTick() const { return mStartTick + mRemainTime; }
    void DrainToCaster(cBaseObject& bearer, cBaseObject& caster, bool hitPoints, std::uint32_t reflected,
                       std::uint32_t taken, cInfluenceEvents& events);

    std::int32_t mDbIndex = 0;
    ObjectKey mTarget{};
    std::uint32_t mInfluenceIdx = 0;
    ObjectKey mAttacker{};
    std::uint32_t mStartTick = 0;
    bool mRealTime = false;
    std::uint32_t mRemainTime = 0;
    TIMESTAMP_STRUCT mEndDate{};
    std::uint32_t mDotTick1 = 0;
    std::uint32_t mDotTick2 = 0;
    std::int32_t mDotValue1 = 0;
    std::int32_t mDotValue2 = 0;
    std::uint8_t mSavedFlag = 1;
    std::uint8_t mAttackerLv = 0;
    std::uint32_t mMinAttack = 0;
    std::uint32_t mMaxAttack = 0;
    std::uint32_t mHealPower = 0;
    std::uint8_t mGuardCount = 0;
    std::uint16_t mGuardValue = 0;
    std::uint32_t mUniqueIdx = 0;
    std::uint32_t mSkillIdx = 0;
    bool mIsRun = true;
    std::uint32_t mDotTotalTime = 0;
    bool mNotifyOnEnd = true;
    bool mRecalcOnEnd = true;
    bool mFinished = false;
    bool mHasCondition554 = false;
    std::uint32_t mStepValue = 0;
    std::uint8_t mGuardType = eINFGUARDTYPE_NONE;
    std::uint8_t mGuardSubType = 0;
    std::uint8_t mGuardPercent = 100;
    std::uint32_t mNextUpkeepTick = 0;
    std::uint32_t mInfluenceKind = eINFMODE_TIMED;
    std::uint32_t mParentIdx = 0;
    std::uint16_t mAuraRadius = 0;
    std::uint32_t mAuraCopyType = 1;
    std::uint32_t mNextCheckTick = 0; // the next check of a totem effect, aura copy or aura source
};

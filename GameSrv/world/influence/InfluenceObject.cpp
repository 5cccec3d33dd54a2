/*
 * Runs one influence on its bearer from start to end. Init fills it from the script and the
 * caster's snapshot, or RestorePlayerInfluence from a saved row; ResetInfluenceTime starts its
 * clock and PauseInfluenceTime stops it. While it runs, Process applies due over-time effects
 * through DotInfluence, which passes drain and reflection on to DrainToCaster, and returns false
 * once the influence should end. Guard counters are set up by SetGuards and used up by
 * AbsorbDamage and UseGuardCount. Times are 32-bit millisecond ticks, compared by signed
 * difference so that a wrap of the counter does no harm.
 */
#include "GameSrv/world/influence/InfluenceObject.h"

#include <algorithm>
#include <ctime>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/ObjectConditions.h"
#include "common/NumberParse.h"
#include "common/Timer.h"

namespace
{
// How often a switched-on influence charges its bearer in Process.
constexpr std::uint32_t UPKEEP_MS = 5000;
constexpr std::uint32_t CHECK_MS = 1000; // totem effects, aura copies and aura sources look around each second

// Condition counters the over-time damage reads: reflection, reduction, immunity and the caster's drain.

// A counter read as a percentage: a negative counter counts as 0, so it can neither drain nor reflect as 100.
std::uint32_t Percent(cBaseObject& object, std::uint32_t index)
{
    const auto counter = static_cast<std::int32_t>(object.GetConditionState(index));
    return static_cast<std::uint32_t>(std::clamp(counter, 0, 100));
}

std::uint32_t PercentOf(std::uint32_t percent, std::uint32_t amount)
{
    // Worked out in single precision, so a product of percent and amount above 16,777,216 is
    // approximate.
    return static_cast<std::uint32_t>(FloatToInt(static_cast<float>(percent) * static_cast<float>(amount) * 0.01f));
}

// Narrows amounts for notices only; HP and MP are changed with the full value.
std::int16_t Short(std::int64_t amount)
{
    return static_cast<std::int16_t>(amount);
}

std::int64_t SecondsUntil(const TIMESTAMP_STRUCT& end)
{
    std::tm calendar{};
    cTimer::TimestampToTm(calendar, end);
    // A negative value lets mktime find out itself whether daylight saving applies on that date.
    // The result goes negative once the end has passed.
    calendar.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&calendar)) - static_cast<std::int64_t>(std::time(nullptr));
}

bool IsDotHealOrDamage(std::uint16_t kind)
{
    return kind == 605 || kind == 606;
}
} // namespace

// Derives the guard type, sub-type and counters from the script's entries, and returns false for
// combinations that make no usable guard. Values are added to the counters already in the object,
// so these must be 0 beforehand. With logged false the same checks run silently.
bool cInfluenceObject::SetGuards(const sInfluenceInfo& script, bool logged)
{
    struct GuardKind
    {
        std::uint16_t kind;
        std::uint8_t type;
        bool count;
        const char* error;
    };
    // Kinds come in pairs per guard type: the odd one feeds the amount the guard can absorb, the
    // even one the number of hits it lasts.
    static constexpr GuardKind GUARDS[] = {
        {573, eINFGUARDTYPE_PHYSICAL, false, "cInfluenceObject::Init mGuardType ERROR2 %d"},
        {574, eINFGUARDTYPE_PHYSICAL, true, "cInfluenceObject::Init mGuardType ERROR1 %d"},
        {575, eINFGUARDTYPE_MAGIC, false, "cInfluenceObject::Init mGuardType ERROR4 %d"},
        {576, eINFGUARDTYPE_MAGIC, true, "cInfluenceObject::Init mGuardType ERROR3 %d"},
        {577, eINFGUARDTYPE_BOTH, false, "cInfluenceObject::Init mGuardType ERROR6 %d"},
        {578, eINFGUARDTYPE_BOTH, true, "cInfluenceObject::Init mGuardType ERROR5 %d"},
    };
    const auto entries = InfluenceEntries(script);
    for (const InfluenceStatusEntry& entry : entries)
    {
        if (entry.kind >= 570 && entry.kind <= 572)
        {
            // Kinds 570, 571 and 572 become sub-types 1, 2 and 3.
            mGuardSubType = static_cast<std::uint8_t>(entry.kind - 569);
            mGuardPercent = static_cast<std::uint8_t>(entry.value);
            continue;
        }
        for (const GuardKind& guard : GUARDS)
        {
            if (guard.kind != entry.kind)
                continue;
            // Several entries may add to one guard, but they must agree on its type: 573 with 574
            // is fine, 573 with 576 is rejected.
            if (mGuardType != eINFGUARDTYPE_NONE && mGuardType != guard.type)
            {
                if (logged)
                    cServerLog::WriteLog(guard.error, mInfluenceIdx);
                return false;
            }
            mGuardType = guard.type;
            if (guard.count)
                mGuardCount = static_cast<std::uint8_t>(mGuardCount + entry.value);
            else
                mGuardValue = static_cast<std::uint16_t>(mGuardValue + entry.value);
        }
    }
    // A second pass, so that the conflict with other guards is noticed wherever the 2101 entry
    // stands. A second 2101 entry is rejected too, as the first has already set the type.
    for (const InfluenceStatusEntry& entry : entries)
    {
        if (entry.kind != 2101)
            continue;
        if (mGuardType != eINFGUARDTYPE_NONE || mGuardSubType != 0)
        {
            if (logged)
                cServerLog::WriteLog("cInfluenceObject::Init eSTATUSPLUS_CASHEXPGUARDCNT %d", mInfluenceIdx);
            return false;
        }
        mGuardCount = static_cast<std::uint8_t>(entry.value);
        mGuardType = eINFGUARDTYPE_COUNT;
    }
    const bool valueGuard = mGuardType >= eINFGUARDTYPE_PHYSICAL && mGuardType <= eINFGUARDTYPE_BOTH;
    // An absorbing guard needs both an amount and a hit count, a count guard just the count. Entry
    // 573 with 500 and 574 with 10 give a guard of 500 points over 10 hits; 573 alone fails here.
    if ((valueGuard && (mGuardCount == 0 || mGuardValue == 0)) || (mGuardType == eINFGUARDTYPE_COUNT && mGuardCount == 0))
    {
        if (logged)
            cServerLog::WriteLog("cInfluenceObject::Init %d != eINFGUARDTYPE_NONE && ( %d == 0 || %d == 0 ) %d",
                                   mGuardType, mGuardCount, mGuardValue, mInfluenceIdx);
        return false;
    }
    return true;
}

// Sets up a new influence; false means that the script, the caster and the bearer do not fit
// together. The checks run between the assignments, so after false the object is only partly
// filled.
bool cInfluenceObject::Init(const sInfluenceInfo& script, const Setup& setup, cBaseObject& bearer,
                            cBaseObject* caster, const InfluenceCasterSnapshot& snapshot, std::uint32_t now)
{
    mUniqueIdx = setup.uniqueIdx;
    mTarget = setup.target;
    mAttacker = setup.attacker;
    mInfluenceIdx = setup.influenceIdx;
    mSkillIdx = setup.skillIdx;
    mDbIndex = 0;
    mStartTick = now;
    mRealTime = InfluenceRealTime(script);
    OdbcTimestampNow(mEndDate);
    mNextUpkeepTick = now + UPKEEP_MS;
    mDotTotalTime = 0;
    const auto entries = InfluenceEntries(script);
    bool stacking = false;
    for (const InfluenceStatusEntry& entry : entries)
    {
        mHasCondition554 = mHasCondition554 || entry.kind == 554;
        // Kinds 554 and 555 let the time left on an earlier influence be added to this one.
        stacking = stacking || entry.kind == 554 || entry.kind == 555;
    }
    if (!SetGuards(script, true))
        return false;

    mInfluenceKind = setup.mode;
    const std::uint32_t duration = InfluenceDuration(script);
    switch (setup.mode)
    {
    case eINFMODE_TIMED:
        // A timed influence without an end is run as a switch, so Process charges upkeep for it
        // instead of testing an end.
        if (duration == INFLUENCE_ENDLESS)
        {
            mInfluenceKind = eINFMODE_SWITCH;
            break;
        }
        if (!mRealTime)
        {
            mRemainTime = duration;
            // The caller's remaining time is read and written. With a duration of 30000 and 12000
            // left, a stacking influence gets 42000; any other keeps 30000 and sets the caller's
            // value to 0.
            if (setup.remainTime != nullptr)
            {
                if (stacking)
                    mRemainTime += *setup.remainTime;
                else
                    *setup.remainTime = 0;
            }
        }
        else
        {
            // The start is copied because mEndDate is also where the result goes. A real-time
            // influence ends by calendar date, so it runs on while paused.
            TIMESTAMP_STRUCT from = mEndDate;
            cTimer::AddToTimestamp(mEndDate, from, duration);
        }
        mDotTotalTime = duration;
        break;
    case eINFMODE_SWITCH:
        mAuraRadius = setup.auraRadius;
        mAuraCopyType = setup.auraCopyType;
        break;
    case eINFMODE_AURACOPY:
        mParentIdx = setup.parentIdx;
        mAuraCopyType = setup.auraCopyType;
        mNextCheckTick = now + CHECK_MS;
        break;
    case eINFMODE_TOTEM:
        // The total comes from the setup, not from the script's duration; the damage and heal
        // calculations use it later.
        mDotTotalTime = setup.totalTime;
        mParentIdx = setup.parentIdx;
        mNextCheckTick = now + CHECK_MS;
        break;
    default:
        break;
    }

    static constexpr const char* ENDLESS_ERRORS[2][2] = {
        {"cInfluenceObject::Init mGuardType mDotTotalTime1 == -1 %d",
         "cInfluenceObject::Init mGuardType mDotTotalTime2 == -1 %d"},
        {"cInfluenceObject::Init mGuardType mDotTotalTime3 == -1 %d",
         "cInfluenceObject::Init mGuardType mDotTotalTime4 == -1 %d"}};
    bool calcDamage = false;
    bool calcHeal = false;
    // Just the first two entries can tick, and an interval of 0 means that the entry does not.
    for (int slot = 0; slot < 2; ++slot)
    {
        const InfluenceStatusEntry& entry = entries[slot];
        if (entry.interval == 0)
            continue;
        std::int32_t value = entry.value;
        // Kinds 602 and 604 turn a percentage into points once, here: 5 percent of 2000 maximum HP
        // becomes 100 per tick, and later changes of the maximum do not alter it.
        if (entry.kind == 602)
            value = FloatToInt(static_cast<float>(bearer.GetMaxHP()) * static_cast<float>(value) * 0.01f);
        else if (entry.kind == 604)
            value = FloatToInt(static_cast<float>(bearer.GetMaxMP()) * static_cast<float>(value) * 0.01f);
        else if (IsDotHealOrDamage(entry.kind))
        {
            // These kinds pass the total time to the bearer's calculation, so an endless total is
            // refused. The test also keeps the second message index at 0 or 1.
            if (mDotTotalTime == INFLUENCE_ENDLESS)
            {
                cServerLog::WriteLog(ENDLESS_ERRORS[slot][entry.kind - 605], mInfluenceIdx);
                return false;
            }
            // The sign of the value, not the kind, tells healing from damage.
            calcHeal = calcHeal || value >= 1;
            calcDamage = calcDamage || value < 0;
        }
        (slot == 0 ? mDotTick1 : mDotTick2) = now + entry.interval;
        (slot == 0 ? mDotValue1 : mDotValue2) = value;
    }
    if (calcDamage || calcHeal)
    {
        const std::uint8_t casterType = mAttacker.type;
        const bool playerCaster = IsPlayerType(casterType);
        // Calculated damage may come from a player or a monster, calculated healing only from a
        // player to a player.
        if (calcDamage && !playerCaster && casterType != eOBJECTTYPE_MONSTER)
        {
            cServerLog::WriteLog("cInfluenceObject::Init isCalcDamage == true attacker.type ERROR [%d,%d,%d,%d]",
                                   casterType, mAttacker.id, mInfluenceIdx, mSkillIdx);
            return false;
        }
        if (calcHeal && (!playerCaster || !IsPlayerType(mTarget.type)))
        {
            cServerLog::WriteLog("cInfluenceObject::Init isCalcHeal == true attacker.type ERROR [%d,%d,%d,%d]",
                                   casterType, mAttacker.id, mInfluenceIdx, mSkillIdx);
            return false;
        }
        // The caster has to be there at the start, although the numbers come from the snapshot.
        if (caster == nullptr)
        {
            cServerLog::WriteLog(playerCaster ? "cInfluenceObject::Init eOBJECTTYPE_PLAYER pAttacker == NULL [%d,%d,%d]"
                                                : "cInfluenceObject::Init eOBJECTTYPE_MONSTER pAttacker == NULL [%d,%d,%d]",
                                   mAttacker.id, mInfluenceIdx, mSkillIdx);
            return false;
        }
        // The caster's figures are copied into the influence, so later ticks work without him and
        // the figures can be saved with the row.
        mAttackerLv = snapshot.level;
        if (calcDamage)
        {
            mMinAttack = snapshot.minAttack;
            mMaxAttack = snapshot.maxAttack;
            mStepValue = snapshot.stepValue;
        }
        if (calcHeal)
            mHealPower = snapshot.healPower;
    }
    return true;
}

// Rebuilds a player's influence from its saved row and script. It returns false when the guard is
// malformed or used up, and otherwise leaves the influence stopped until ResetInfluenceTime is
// called.
bool cInfluenceObject::RestorePlayerInfluence(const sInfluenceInfo& script, std::uint32_t playerId,
                                              std::uint32_t uniqueIdx, const InfluenceSaveRow& row, std::uint32_t now)
{
    mUniqueIdx = uniqueIdx;
    mDbIndex = row.dbIndex;
    mInfluenceIdx = row.influenceIdx;
    mTarget = ObjectKey{eOBJECTTYPE_PLAYER, playerId};
    mAttacker = row.attacker;
    mRealTime = row.realTime != 0;
    mEndDate = row.endDate;
    mAttackerLv = row.attackerLv;
    mMinAttack = row.minAttack;
    mMaxAttack = row.maxAttack;
    mHealPower = row.healPower;
    mGuardCount = row.guardCount;
    mGuardValue = row.guardValue;
    mStartTick = now;
    const std::uint32_t duration = InfluenceDuration(script);
    // The row carries no mode; an endless duration means a switch, anything else a timed
    // influence.
    mInfluenceKind = duration == INFLUENCE_ENDLESS ? eINFMODE_SWITCH : eINFMODE_TIMED;
    mRemainTime = duration == INFLUENCE_ENDLESS ? 0 : row.remainTime;
    // Over-time ticks are saved as time left, since tick values mean nothing in a later run. A
    // saved 2600 restored at 500 is due at 3100; 0 marks a slot that does not tick.
    if (row.dotRemain1 != 0)
    {
        mDotTick1 = now + row.dotRemain1;
        mDotValue1 = row.dotValue1;
    }
    if (row.dotRemain2 != 0)
    {
        mDotTick2 = now + row.dotRemain2;
        mDotValue2 = row.dotValue2;
    }
    mDotTotalTime = duration;
    for (const InfluenceStatusEntry& entry : InfluenceEntries(script))
        mHasCondition554 = mHasCondition554 || entry.kind == 554;
    // The guard's kind comes from the table; its counters stay as they were saved.
    const std::uint8_t count = mGuardCount;
    const std::uint16_t value = mGuardValue;
    // SetGuards adds to the counters and checks them at its end, so it has to start from 0 and see
    // the table's values; the saved ones go back in afterwards.
    mGuardCount = 0;
    mGuardValue = 0;
    if (!SetGuards(script, false))
        return false;
    mGuardCount = count;
    mGuardValue = value;
    const bool valueGuard = mGuardType >= eINFGUARDTYPE_PHYSICAL && mGuardType <= eINFGUARDTYPE_BOTH;
    // The same test as in SetGuards, now on the saved counters: a guard that was spent when saved
    // is not brought back.
    if ((valueGuard && (mGuardCount == 0 || mGuardValue == 0)) || (mGuardType == eINFGUARDTYPE_COUNT && mGuardCount == 0))
        return false;
    mNextUpkeepTick = 0;
    mIsRun = false;
    return true;
}

std::uint32_t cInfluenceObject::RemainingAt(std::uint32_t now) const
{
    if (!mIsRun)
        return mRemainTime;
    // Unsigned subtraction stays right when the tick counter wraps. With 30000 left at start tick
    // 1000, 20000 remain at 11000. A stopped influence returns its stored time unchanged.
    const std::uint32_t used = now - mStartTick;
    return used >= mRemainTime ? 0 : mRemainTime - used;
}

void cInfluenceObject::PauseInfluenceTime(std::uint32_t now)
{
    // The time left must be stored before mIsRun is cleared, because RemainingAt stops counting
    // without it. A second pause therefore changes nothing.
    if (mIsRun && mInfluenceKind == eINFMODE_TIMED && !mRealTime)
        mRemainTime = RemainingAt(now);
    mIsRun = false;
}

// Starts the clock with the stored remaining time counted from now. Used time is written off in
// PauseInfluenceTime, so calling this on a running influence gives it the whole stored time again.
void cInfluenceObject::ResetInfluenceTime(const sInfluenceInfo& script, std::uint32_t now)
{
    mStartTick = now;
    mIsRun = true;
    const auto entries = InfluenceEntries(script);
    // A tick other than 0 marks a slot in use; it starts over with a whole interval.
    if (mDotTick1 != 0)
        mDotTick1 = now + entries[0].interval;
    if (mDotTick2 != 0)
        mDotTick2 = now + entries[1].interval;
}

// Advances the influence to now; true means keep it, false that it should end. Finished and
// stopped influences return true untouched. Aura copies and totem effects have no end test here,
// apart from the bearer being missing or dead.
bool cInfluenceObject::Process(const sInfluenceInfo& script, std::uint32_t now, cBaseObject* bearer,
                               cBaseObject* caster, cInfluenceEvents& events)
{
    if (mFinished || !mIsRun)
        return true;
    if (bearer == nullptr)
        return false;
    // Die rule 1 is the one that outlasts the bearer's death here; DotInfluence still does nothing
    // to a dead bearer.
    if (bearer->GetStateDie() && InfluenceDieRule(script) != 1)
        return false;
    const auto entries = InfluenceEntries(script);
    // A switch with copy type 2 does not tick on its bearer, but its upkeep below is still
    // charged.
    if (!(mInfluenceKind == eINFMODE_SWITCH && mAuraCopyType == 2))
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            std::uint32_t& tick = slot == 0 ? mDotTick1 : mDotTick2;
            if (tick == 0 || static_cast<std::int32_t>(now - tick) < 0)
                continue;
            // Stepping from the due time rather than from now avoids drift: a tick due at 10000
            // and handled at 10400 with interval 3000 comes next at 13000. After a delay, one
            // missed tick per call is made up. This runs before the end test, so a tick due at the
            // very end still counts.
            tick += entries[slot].interval;
            DotInfluence(script, entries[slot].kind, slot == 0 ? mDotValue1 : mDotValue2, entries[slot].interval,
                         *bearer, caster, events);
        }
    }
    if (mInfluenceKind == eINFMODE_TIMED)
    {
        if (mRealTime)
            return SecondsUntil(mEndDate) > 0;
        return static_cast<std::int32_t>(now - EndTick()) < 0;
    }
    if (mInfluenceKind == eINFMODE_SWITCH && static_cast<std::int32_t>(now - mNextUpkeepTick) >= 0)
    {
        // Counted from now, unlike the ticks above, so a late call does not lead to several
        // charges in a row.
        mNextUpkeepTick = now + UPKEEP_MS;
        const std::uint32_t upkeep = InfluenceUpkeep(script);
        switch (InfluenceDotType(script))
        {
        // Types 11 and 12 cost MP, 13 and 14 HP; the even ones read the upkeep as a percentage of
        // the base maximum. The influence ends when the charge leaves the bearer at 0.
        case 11:
            bearer->MPUse(upkeep, 1);
            return bearer->GetMP() != 0;
        case 12:
            // The product is formed in 64 bits so that it cannot overflow before the division.
            bearer->MPUse(static_cast<std::uint32_t>(std::uint64_t{bearer->GetBaseMaxMP()} * upkeep / 100), 1);
            return bearer->GetMP() != 0;
        case 13:
            bearer->HPUse(upkeep, 1);
            return bearer->GetHP() != 0;
        case 14:
            bearer->HPUse(static_cast<std::uint32_t>(std::uint64_t{bearer->GetBaseMaxHP()} * upkeep / 100), 1);
            return bearer->GetHP() != 0;
        default:
            break;
        }
    }
    return true;
}

// Applies one tick to the bearer: a value of 1 or more heals, otherwise it is damage that passes
// through resistance, immunity and reflection. The stored caster figures are used, so the caster
// may be null.
void cInfluenceObject::DotInfluence(const sInfluenceInfo& script, std::uint16_t kind, std::int32_t value,
                                    std::uint32_t tickTime, cBaseObject& bearer, cBaseObject* caster,
                                    cInfluenceEvents& events)
{
    if (bearer.GetStateDie())
        return;
    const bool mana = kind == 603 || kind == 604 || kind == 606 || kind == 608;
    const std::uint8_t dotType = InfluenceDotType(script);
    std::int64_t amount = value;
    // Kinds 605 to 608 have their amount worked out by the bearer, the last two from a percentage.
    // Other kinds use the value as it is.
    if (kind >= 605 && kind <= 608)
    {
        const bool percent = kind >= 607;
        // Widened before negation, as the lowest 32-bit value has no positive counterpart.
        const std::uint32_t magnitude = static_cast<std::uint32_t>(value < 0 ? -std::int64_t{value} : value);
        if (value > 0)
            amount = bearer.DotHealCalc(mAttacker.type, mAttacker.id, percent ? 0 : magnitude, percent ? magnitude : 0,
                                        mHealPower, mDotTotalTime, tickTime);
        else
            amount = -std::int64_t{bearer.DotDamageCalc(mAttacker.type, mAttackerLv, mMinAttack, mMaxAttack, dotType,
                                                        percent ? 0 : magnitude, percent ? magnitude : 0,
                                                        mDotTotalTime, tickTime)};
    }
    const ObjectKey& bearerKey = bearer.GetObjectKey();
    if (value >= 1)
    {
        const auto heal = static_cast<std::uint32_t>(std::max<std::int64_t>(amount, 0));
        if (mana)
            bearer.MPAdd(heal, 1);
        else
            bearer.HPAdd(heal, 1, mAttacker.type, mAttacker.id, mStepValue, 0);
        events.InfluenceNotice(mana ? 73 : 72, mUniqueIdx, bearerKey, Short(heal));
        events.InfluenceNotice(mana ? 75 : 74, mUniqueIdx, bearerKey, Short(heal));
        return;
    }
    const bool magic = dotType == 3;
    auto damage = static_cast<std::uint32_t>(amount < 0 ? -amount : amount);
    damage = PercentOf(100 - Percent(bearer, magic ? CONDITION_RESIST_MAGIC : CONDITION_RESIST_PHYSICAL), damage);
    // The order matters: resistance may bring the damage to 0, which is raised to 1, and only then
    // does immunity set it to 0. The other way round an immune bearer would lose 1.
    if (damage == 0)
        damage = 1;
    if (bearer.GetConditionState(magic ? CONDITION_IMMUNE_MAGIC : CONDITION_IMMUNE_PHYSICAL) != 0)
        damage = 0;
    // Reflection takes its share from the reduced damage: 200 with 25 percent resistance is 150,
    // and with 20 percent reflection 30 go back and 120 reach the bearer.
    const std::uint32_t reflected =
        PercentOf(Percent(bearer, magic ? CONDITION_REFLECT_MAGIC : CONDITION_REFLECT_PHYSICAL), damage);
    damage -= reflected;
    // Holds what the bearer really lost. On the HP path DuelLastAttack or HPDamage replaces it,
    // and the notices and the drain go by that number.
    std::uint32_t taken = damage;
    if (mana)
        bearer.MPDamage(mAttacker.type, mAttacker.id, damage, 1);
    else if (!events.DuelLastAttack(mAttacker, bearer, damage, taken))
        taken = bearer.HPDamage(mAttacker, damage, nullptr, 0, mStepValue);
    bearer.AddTakeDamage(mAttacker, taken, mStepValue, 1);
    events.InfluenceNotice(mana ? 73 : 72, mUniqueIdx, bearerKey, Short(-std::int64_t{taken}));
    events.InfluenceNotice(mana ? 75 : 74, mUniqueIdx, bearerKey, Short(-std::int64_t{taken}));
    // Without a living caster nothing is drained or thrown back, though the reflected share has
    // already been taken off the bearer's damage.
    if (caster != nullptr && !caster->GetStateDie())
        DrainToCaster(bearer, *caster, !mana, reflected, taken, events);
}

void cInfluenceObject::DrainToCaster(cBaseObject& bearer, cBaseObject& caster, bool hitPoints,
                                     std::uint32_t reflected, std::uint32_t taken, cInfluenceEvents& events)
{
    const ObjectKey& casterKey = caster.GetObjectKey();
    const ObjectKey& bearerKey = bearer.GetObjectKey();
    // Both drains are measured on the damage taken, and the reflected share is then set against
    // the pool that was hit. With 120 HP taken, 50 percent HP drain and 30 reflected, the caster
    // gains 60 - 30 = 30 HP. The signed type lets the result turn into a loss.
    std::int64_t hpChange = std::int64_t{PercentOf(Percent(caster, CONDITION_HP_DRAIN), taken)};
    std::int64_t mpChange = std::int64_t{PercentOf(Percent(caster, CONDITION_MP_DRAIN), taken)};
    (hitPoints ? hpChange : mpChange) -= reflected;
    if (hpChange > 0)
        caster.HPAdd(static_cast<std::uint32_t>(hpChange), 1, bearerKey.type, bearerKey.id, mStepValue, 0);
    else if (hpChange < 0)
    {
        const auto loss = static_cast<std::uint32_t>(-hpChange);
        std::uint32_t lost = loss;
        // The roles are reversed here: the bearer counts as the attacker. HPDamage is called only
        // when DuelLastAttack returns false.
        if (!events.DuelLastAttack(bearerKey, caster, loss, lost))
            lost = caster.HPDamage(bearerKey, loss, nullptr, 0, mStepValue);
        caster.AddTakeDamage(bearerKey, lost, mStepValue, 1);
        // Replaced by the real loss so that the notices below report it.
        hpChange = -std::int64_t{lost};
    }
    if (hpChange != 0)
    {
        events.InfluenceNotice(77, mUniqueIdx, casterKey, Short(hpChange));
        events.InfluenceNotice(79, mUniqueIdx, casterKey, Short(hpChange));
    }
    if (mpChange > 0)
        caster.MPAdd(static_cast<std::uint32_t>(mpChange), 1);
    else if (mpChange < 0)
    {
        caster.MPDamage(bearerKey.type, bearerKey.id, static_cast<std::uint32_t>(-mpChange), 1);
        caster.AddTakeDamage(bearerKey, static_cast<std::uint32_t>(-mpChange), mStepValue, 1);
    }
    if (mpChange != 0)
    {
        events.InfluenceNotice(78, mUniqueIdx, casterKey, Short(mpChange));
        events.InfluenceNotice(80, mUniqueIdx, casterKey, Short(mpChange));
    }
}

// Lets the guard take its share of a hit, lowering damage in place. Returns true when the guard
// applies to the attack type, which uses the same numbers as the guard types. Spent counters stay
// at 0; ending the influence is left to the caller.
bool cInfluenceObject::AbsorbDamage(std::uint8_t attackType, std::uint32_t& damage)
{
    if (mGuardType < eINFGUARDTYPE_PHYSICAL || mGuardType > eINFGUARDTYPE_BOTH)
        return false;
    if (mGuardType != attackType && mGuardType != eINFGUARDTYPE_BOTH)
        return false;
    if (mGuardCount > 0)
        --mGuardCount;
    // A guard of 300 against 500 is used up and lets 200 through; one of 500 against 300 lets
    // nothing through and keeps 200.
    if (mGuardValue <= damage)
    {
        damage -= mGuardValue;
        mGuardValue = 0;
    }
    else
    {
        mGuardValue = static_cast<std::uint16_t>(mGuardValue - damage);
        damage = 0;
    }
    return true;
}

bool cInfluenceObject::UseGuardCount()
{
    // The result depends on the guard type alone, not on whether a use was left.
    if (mGuardType != eINFGUARDTYPE_COUNT)
        return false;
    if (mGuardCount > 0)
        --mGuardCount;
    return true;
}

// Decides whether the influence is written to the database. A periodic save covers just paid
// influences that already have a row.
bool cInfluenceObject::IsSaveTarget(const sInfluenceInfo* script, bool periodic) const
{
    if (script == nullptr || script->mKind == eINFKIND_FIXED)
        return false;
    const bool paid = script->mKind == eINFKIND_PAID;
    if (periodic)
        return paid && mDbIndex != 0;
    switch (mInfluenceIdx)
    {
    case 100001:
    case 100002:
    case 100008:
    case 100009:
    case 100010:
        return false;
    default:
        break;
    }
    // Influences that do not run on a timer are kept only when paid.
    if (mInfluenceKind != eINFMODE_TIMED)
        return paid;
    // An unpaid influence without a row is not stored once finished; one that has a row is still
    // written.
    if (!paid && mDbIndex == 0)
        return !mFinished;
    return true;
}

// Fills the row that RestorePlayerInfluence reads back, turning ticks into time left.
void cInfluenceObject::SetDBRecord(const sInfluenceInfo& script, InfluenceSaveRow& row, std::uint32_t now) const
{
    const auto entries = InfluenceEntries(script);
    row.uniqueIdx = mUniqueIdx;
    row.dbIndex = mDbIndex;
    row.influenceIdx = mInfluenceIdx;
    row.attacker = mAttacker;
    row.realTime = mRealTime ? 1 : 0;
    row.remainTime = RemainingAt(now);
    if (mIsRun && mInfluenceKind != eINFMODE_TIMED && script.mKind == eINFKIND_PAID &&
        static_cast<std::int32_t>(InfluenceDuration(script)) <= 0)
        row.remainTime = 0;
    row.endDate = mEndDate;
    // The interval, not the tick, tells whether the slot is in use. A tick due at 13000 saved at
    // 10400 gives 2600.
    row.dotRemain1 = entries[0].interval != 0 ? mDotTick1 - now : 0;
    row.dotRemain2 = entries[1].interval != 0 ? mDotTick2 - now : 0;
    row.dotValue1 = mDotValue1;
    row.dotValue2 = mDotValue2;
    row.savedFlag = mSavedFlag;
    row.attackerLv = mAttackerLv;
    row.minAttack = mMinAttack;
    row.maxAttack = mMaxAttack;
    row.healPower = mHealPower;
    row.guardCount = mGuardCount;
    row.guardValue = mGuardValue;
    row.periodic = 0;
}

bool cInfluenceObject::SetDbIndex(std::int32_t index)
{
    // A row index, once set, is never replaced; 0 stands for no row yet.
    if (mDbIndex != 0)
        return false;
    mDbIndex = index;
    return true;
}

// Paces the look-around of aura copies and totem effects: when it returns true it also moves the
// next check on, so ask once per pass and act on the answer.
bool cInfluenceObject::CheckDue(std::uint32_t now)
{
    if (static_cast<std::int32_t>(now - mNextCheckTick) < 0)
        return false;
    mNextCheckTick = now + CHECK_MS;
    return true;
}

// The monster's conditions: which stop its movement, which forbid which attacks (and cancel the cast they catch),
// and its flight.
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/SkillUsePort.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
// The cancel that takes any cast.
constexpr std::uint32_t ANY_CAST = 0;
} // namespace

// Compares the new values with the stored ones and reacts only to differences, so a condition that
// merely lasts does not stop the movement or cancel a cast again. A change from one nonzero value
// to another does react.
void cMonster::SetConditionState(const std::uint32_t (&values)[CONDITION_COUNT])
{
    for (std::uint32_t index = 0; index < CONDITION_COUNT; ++index)
    {
        if (values[index] == mConditionState[index])
            continue;
        // Stored before the zero test, so that the end of a condition is recorded too, although
        // nothing else is done for it.
        mConditionState[index] = values[index];
        if (values[index] == 0)
            continue;
        switch (index)
        {
        case CONDITION_ROOT:
            mMovement.StopMove(1);
            break;
        case CONDITION_NO_PHYSICAL:
        case CONDITION_NO_MAGIC:
            // The condition's index doubles as the kind of cast to cancel, so a silence of one
            // kind names only that kind, unlike the stun and sleep below.
            CancelCast(index);
            break;
        case CONDITION_STUN:
        case CONDITION_SLEEP:
            mMovement.StopMove(1);
            CancelCast(ANY_CAST);
            break;
        default:
            break;
        }
    }
}

// Acts only while the attack action is the current one; in other actions the request is dropped.
void cMonster::CancelCast(std::uint32_t skillKind)
{
    if (mpCurrentAction != &mActionAttack)
        return;
    if (cSkillUsePort* skills = SKILLUSEPORT)
        skills->CastSkillCancel(GetObjectKey(), 1, skillKind);
}

// Root counts here but not in IsSkillBlocked: a rooted monster cannot move, yet may still attack.
bool cMonster::IsStopped()
{
    return mConditionState[CONDITION_ROOT] != 0 || mConditionState[CONDITION_STUN] != 0 ||
           mConditionState[CONDITION_SLEEP] != 0;
}

// Stun and sleep are tested first because they forbid the basic attacks as well. Types 0 and 1,
// and eMONSTERATTACK_MAX for no chosen attack, then pass. For the others an attribute that is not
// physical is tested against CONDITION_NO_MAGIC.
bool cMonster::IsSkillBlocked(std::uint32_t attributeType, std::uint32_t attackType) const
{
    if (mConditionState[CONDITION_STUN] != 0 || mConditionState[CONDITION_SLEEP] != 0)
        return true;
    // The basic attacks stay open to a silenced monster.
    if (attackType == 0 || attackType == 1 || attackType == eMONSTERATTACK_MAX)
        return false;
    return mConditionState[attributeType == ATTRIBUTE_PHYSICAL ? CONDITION_NO_PHYSICAL : CONDITION_NO_MAGIC] != 0;
}

bool cMonster::IsConditionBlocked(std::uint32_t attributeType)
{
    return IsSkillBlocked(attributeType, mCombat.mCurrentAttackType);
}

// A dying monster must not be pulled back into flight, and one already fleeing does not enter the
// action again.
void cMonster::EnterEscape()
{
    if (mpCurrentAction != &mActionEscape && mpCurrentAction != &mActionDie)
        SetAction(&mActionEscape);
}

/*
 * Decides whether a player's skill request may go ahead, from the skill row and from snapshots of
 * the caster and target that the caller has filled in. Each public request check runs its tests
 * inside Decide; a failed test throws a Refusal, and its code ends up in the verdict. The order of
 * the tests matters twice: the first failure picks the code, and later tests rely on earlier ones
 * having proved a row, a step or a target present. Verdict flags set before a refusal stay set, so
 * they tell the caller how far the request got. Nothing here changes the caster or the target.
 */
#include "GameSrv/skill/SkillRequestChecks.h"

#include <cmath>
#include <string>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/SkillFields.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillValues.h"
#include "GameSrv/skill/HaveSkillObject.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// With this apply type CheckObjectTarget wants a dead target; with the other types it wants a
// living one.
constexpr std::uint32_t APPLY_DEAD = 5;
// Both ends are allowed: maps 1 and 22 pass, 0 and 23 are refused.
constexpr std::uint16_t PAID_MAP_FIRST = 1;
constexpr std::uint16_t PAID_MAP_LAST = 22;

// Thrown by a check; the first one decides.
struct Refusal
{
    std::uint32_t code;
};

// Has to run inside Decide, which catches the Refusal. The condition is evaluated before the call,
// so anything that dereferences a pointer needs its own earlier test.
void Require(bool met, std::uint32_t code)
{
    if (!met)
        throw Refusal{code};
}

// The caster's condition the skill's use state asks for; `who` names the request in the log lines, and only some
// requests log a zero maximum.
void CheckUseState(const sPlayerSkill& skill, const sSkillStep& step, const SkillRequestCaster& caster,
                   const char* who, bool logZero)
{
    const std::uint8_t state = SkillUseState(skill);
    // A skill without a condition leaves before the maxima are looked at, so a zero maximum
    // matters only to skills that have one.
    if (state == 0)
        return;
    // Guards the two divisions below. Either maximum being zero refuses the request, even if the
    // skill's condition concerns only the other one or a buff.
    if (caster.maxHp == 0 || caster.maxMp == 0)
    {
        if (logZero && caster.maxHp == 0)
            cServerLog::WriteLog("0 divide 1");
        else if (logZero)
            cServerLog::WriteLog("0 divide 2");
        throw Refusal{SKILL_REQ_COST};
    }
    const std::uint32_t value = SkillStepUseValue(step);
    // Widened to 64 bits before the multiplication, so large hit points times 100 do not overflow.
    // The division rounds down: 299 of 1000 gives 29, which fails "at least 30" and meets "at most
    // 30", while 300 gives 30 and meets both.
    const std::uint64_t hpPercent = static_cast<std::uint64_t>(caster.hp) * 100 / caster.maxHp;
    const std::uint64_t mpPercent = static_cast<std::uint64_t>(caster.mp) * 100 / caster.maxMp;
    switch (state)
    {
    case 1: Require(hpPercent >= value, SKILL_REQ_COST); break;
    case 2: Require(hpPercent <= value, SKILL_REQ_COST); break;
    case 3: Require(mpPercent >= value, SKILL_REQ_COST); break;
    case 4: Require(mpPercent <= value, SKILL_REQ_COST); break;
    // States 5 and 6 use flags the caller worked out beforehand; the step's value plays no part in
    // them.
    case 5: Require(caster.useStateBuff, SKILL_REQ_COST); break;
    case 6: Require(caster.useStateDebuff, SKILL_REQ_COST); break;
    default:
        cServerLog::WriteLog((std::string(who) + " pSkillInfo->mUseState[%d]").c_str(), state);
        throw Refusal{SKILL_REQ_DATA};
    }
}

void CheckCosts(const sSkillStep& step, const SkillRequestCaster& caster)
{
    // Mana may be spent to the last point: 30 against a cost of 30 passes. The mana cost comes
    // ready in the caster's snapshot, while the hit points and items are read from the step.
    Require(caster.mp >= caster.mpCost, SKILL_REQ_COST);
    // A hit-point cost must leave at least one.
    Require(SkillStepNeedHP(step) < caster.hp, SKILL_REQ_COST);
    // A needed count of 0 means the step uses no items, and the availability flag is then ignored.
    Require(SkillStepNeedItemCount(step) == 0 || caster.itemsAvailable, SKILL_REQ_COST);
}

void CheckNeededInfluence(const sPlayerSkill& skill, const SkillRequestCaster& caster,
                          const SkillRequestTarget& target)
{
    // Apply types 1001 to 1006 are the ones that name whose influence is needed. Outside that
    // range, or with no needed influence in the row, there is nothing to check.
    const std::uint32_t apply = SkillApplyValueType(skill);
    if (SkillNeedInfluence(skill) == 0 || apply < 1001 || apply > 1006)
        return;
    // 1001 and 1002 look at the caster, 1003 to 1006 at the target. Within each pair the odd type
    // wants the buff and the even one the debuff.
    if (apply == 1001 || apply == 1002)
        Require(apply == 1001 ? caster.needBuff : caster.needDebuff, SKILL_REQ_INFLUENCE);
    else
    {
        // Only 1003 and 1004 also limit the kind of target. Type 1004 needs a player or monster
        // with the debuff, while 1006 needs the debuff alone.
        if (apply == 1003 || apply == 1004)
            Require(target.playerOrMonster, SKILL_REQ_RELATION);
        Require(apply % 2 == 1 ? target.needBuff : target.needDebuff, SKILL_REQ_INFLUENCE);
    }
}

// Compares the position the client reported with the server's, on the ground plane only, so a
// difference in height does not count. Squares are compared to avoid a root: offsets 3 and 4 give
// 25, which fits a slack of 5. A NaN coordinate makes the comparison false and so refuses.
bool ClientNearServer(const SkillRequestCaster& caster)
{
    const float dx = caster.clientX - caster.place.x;
    const float dy = caster.clientY - caster.place.y;
    return dx * dx + dy * dy <= SKILL_REQUEST_SLACK * SKILL_REQUEST_SLACK;
}

// The step record the request names; a step beyond the records refuses instead of reading past them.
const sSkillStep& StepOf(const sPlayerSkill& skill, std::uint8_t step)
{
    // Steps count from 0, so a count of 5 accepts 0 to 4. Require throws before the array is
    // indexed.
    Require(step < skill.mStepCount && skill.mSteps, SKILL_REQ_DATA);
    return skill.mSteps[step];
}

void CheckObjectTarget(const sPlayerSkill& skill, const sSkillStep& step, const SkillRequestCaster& caster,
                       const SkillRequestTarget& target, bool deadTargetsRefused, SkillRequestVerdict& verdict)
{
    const std::uint32_t bound = SkillBoundType(skill);
    const std::uint32_t apply = SkillApplyValueType(skill);
    // Bound type 2 is used on the caster whatever the apply type; 0, 1 and 3 are only when the
    // apply type names the caster. Bound 0 with apply 1001 therefore ends here, while bound 0 with
    // apply 5 goes on to the target checks. On this path the target is not looked at, so the
    // request may come without one.
    if (bound == 2 || ((bound == 0 || bound == 1 || bound == 3) && SkillAppliesToCaster(apply)))
    {
        verdict.onCaster = true;
        return;
    }
    if (bound != 0 && bound != 1 && bound != 3)
    {
        cServerLog::WriteLog("PlayerObjectSkillRequest mBoundType[%d,%d]", skill.mSkillIdx, bound);
        throw Refusal{SKILL_REQ_DATA};
    }
    // The table distance is only tested for being filled in. The reach itself is measured with
    // caster.range further down.
    if (SkillStepTargetDist(step) == 0.0f)
    {
        cServerLog::WriteLog("PlayerObjectSkillRequest[%d] mTargetDist == 0", skill.mSkillIdx);
        throw Refusal{SKILL_REQ_DATA};
    }
    // Comes before the other target tests, because the rest of the target's data means something
    // only once it was found.
    Require(target.found, SKILL_REQ_TARGET);
    if (apply == APPLY_DEAD)
    {
        // The ban on dead targets is tested first and has its own code, so it can be told apart
        // from a target that is not dead.
        Require(!deadTargetsRefused, SKILL_REQ_RELATION);
        Require(target.dead, SKILL_REQ_TARGET);
    }
    else
        Require(!target.dead, SKILL_REQ_TARGET);
    Require(target.relationAllowed, SKILL_REQ_RELATION);
    Require(SkillWithinReach(caster.place, caster.radius, target.place, target.radius, caster.range),
            SKILL_REQ_REACH);
    // Set only when the target has passed every test in this function; a refusal above leaves both
    // flags as they were.
    verdict.faced = verdict.targetTaken = true;
}
// The passive and learned checks shared by the requests after the object skill, with their own log lines.
void CheckPassive(const sPlayerSkill& skill, std::uint32_t skillIdx, const char* who)
{
    // The joined text is used as the format string, so who must not contain a percent sign. The
    // same holds for the other helpers that take who.
    if (SkillType(skill) == SKILL_TYPE_PASSIVE)
    {
        cServerLog::WriteLog((std::string(who) + " eSKILLTYPE_PASSIVE[%d,%d]").c_str(), skillIdx, 1);
        throw Refusal{SKILL_REQ_PASSIVE};
    }
}

void CheckIndex(std::uint32_t skillIdx, const char* who)
{
    // Indexes up to NORMAL_ATTACK_LAST are normal attacks and go through CheckNormalAttack, which
    // refuses the opposite range.
    if (skillIdx <= cHaveSkillObject::NORMAL_ATTACK_LAST)
    {
        cServerLog::WriteLog((std::string(who) + " - skillIdx[%d] > NORMAL_ATTACK_SKILL_MAX").c_str(), skillIdx);
        throw Refusal{SKILL_REQ_INDEX};
    }
}

const sPlayerSkill& CheckRow(const sPlayerSkill* skill, std::uint32_t skillIdx, const char* who)
{
    // Turns the pointer into a reference, so that the code after it has no null to consider.
    if (!skill)
    {
        cServerLog::WriteLog((std::string(who) + " skillScript[%d]").c_str(), skillIdx);
        throw Refusal{SKILL_REQ_DATA};
    }
    return *skill;
}

// The first step, which the movement requests use whatever step they name; `format` logs its absence.
const sSkillStep& FirstStep(const sPlayerSkill& skill, std::uint32_t skillIdx, std::uint32_t casterId,
                            const char* format)
{
    // The format has to take two integers, the caster's id first and the skill index second.
    if (skill.mStepCount == 0 || !skill.mSteps)
    {
        cServerLog::WriteLog(format, casterId, skillIdx);
        throw Refusal{SKILL_REQ_DATA};
    }
    return skill.mSteps[0];
}

// The gates the item moves share before their rows: the state, a use in progress, then the attack state.
void CheckItemMoveGates(const SkillRequestCaster& caster, std::uint32_t mayNotAttack)
{
    Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
    Require(!caster.usingSkill, SKILL_REQ_BUSY);
    // The caller picks the code for this gate: the map moves answer SKILL_REQ_MAP_CHANGE and the
    // vehicle SKILL_REQ_STATE.
    Require(caster.mayAttack, mayNotAttack);
}

void CheckCoolTime(const sSkillStep& record, const SkillRequestCaster& caster)
{
    // A step with a cool time of 0 passes even while the running flag is set.
    Require(SkillStepCoolTime(record) == 0 || !caster.coolTimeRunning, SKILL_REQ_COOL_TIME);
}

// Runs the checks in order; the first refusal is the verdict's code.
template <class Checks> SkillRequestVerdict Decide(const Checks& checks)
{
    SkillRequestVerdict verdict;
    try
    {
        checks(verdict);
    }
    catch (const Refusal& refusal)
    {
        // Only the code is overwritten. Flags and the item set before the throw reach the caller,
        // and without a refusal the code keeps its default. Exceptions of other types are not
        // caught here.
        verdict.code = refusal.code;
    }
    return verdict;
}
} // namespace

SkillRequestVerdict CheckBlink(const sPlayerSkill* skill, std::uint32_t skillIdx, const SkillRequestCaster& caster)
{
    return Decide([&](SkillRequestVerdict&) {
        // Works from the first step and sets no verdict flags, so the code is its whole answer.
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        Require(caster.mayAttack, SKILL_REQ_STATE);
        const sPlayerSkill& row = CheckRow(skill, skillIdx, "cSkillManager::BlinkSkillRequest");
        const sSkillStep& first =
            FirstStep(row, skillIdx, caster.id, "cSkillManager::BlinkSkillRequest pStepInfo == NULL [%d,%d]");
        const std::uint32_t shot = SkillShotType(row);
        // Shot types 5 and 8 are the two accepted for this request. The test comes before the
        // costs, so a wrong skill is reported as bad data and not as a lack of mana.
        Require(shot == 5 || shot == 8, SKILL_REQ_DATA);
        CheckUseState(row, first, caster, "PlayerObjectSkillRequest", true);
        CheckCosts(first, caster);
    });
}

SkillRequestVerdict CheckMapChangeSkill(std::uint32_t skillIdx, const sPlayerSkill* skill,
                                        const SkillRequestCaster& caster, const SkillItemMoveQueries& ask)
{
    return Decide([&](SkillRequestVerdict& verdict) {
        CheckItemMoveGates(caster, SKILL_REQ_MAP_CHANGE);
        Require(!caster.requestRejection, SKILL_REQ_MAP_CHANGE);
        const sPlayerSkill& row = CheckRow(skill, skillIdx, "cSkillManager::MapChangeSkillRequest");
        const sSkillStep& first =
            FirstStep(row, skillIdx, caster.id, "cSkillManager::MapChangeSkillRequest pStepInfo == NULL [%d,%d]");
        // Stored before it is tested, and later tests can still refuse. The caller must look at
        // the code before using the item.
        verdict.item = ask.item(SkillNeedItem(row));
        Require(verdict.item != 0, SKILL_REQ_COST);
        // The first effect that is an item map change names the position.
        const bool firstMoves = first.mCodeD == SKILL_EFFECT_ITEM_MAP_CHANGE;
        // Makes sure that one of the two effects is the move. Without it the next line would take
        // mValueE as a position even when it belongs to another effect. If both are moves, the
        // first one's value is used.
        Require(firstMoves || first.mCodeE == SKILL_EFFECT_ITEM_MAP_CHANGE, SKILL_REQ_MAP_CHANGE);
        Require(ask.mayMoveTo(firstMoves ? first.mValueD : first.mValueE), SKILL_REQ_MAP_CHANGE);
    });
}

SkillRequestVerdict CheckPaidMapChangeSkill(std::uint32_t skillIdx, const sPlayerSkill* skill,
                                            const SkillRequestCaster& caster, const SkillPaidMove& move,
                                            const SkillItemMoveQueries& ask)
{
    return Decide([&](SkillRequestVerdict& verdict) {
        CheckItemMoveGates(caster, SKILL_REQ_MAP_CHANGE);
        Require(!caster.requestRejection, SKILL_REQ_MAP_CHANGE);
        const sPlayerSkill& row = CheckRow(skill, skillIdx, "cSkillManager::CashMapChangeSkillRequest");
        const sSkillStep& first = FirstStep(row, skillIdx, caster.id,
                                            "cSkillManager::CashMapChangeSkillRequest pStepInfo == NULL [%d,%d]");
        verdict.item = ask.item(SkillNeedItem(row));
        Require(verdict.item != 0, SKILL_REQ_COST);
        // Either effect may mark the skill as a paid move. The destination is not read from the
        // step here but comes with the request, which is why it is tested so closely below.
        Require(first.mCodeD == SKILL_EFFECT_PAID_MAP_CHANGE || first.mCodeE == SKILL_EFFECT_PAID_MAP_CHANGE,
                SKILL_REQ_MAP_CHANGE);
        Require(!caster.trialPending, SKILL_REQ_MAP_CHANGE);
        Require(move.map >= PAID_MAP_FIRST && move.map <= PAID_MAP_LAST, SKILL_REQ_MAP_CHANGE);
        // A point the client cannot name is nowhere.
        Require(std::isfinite(move.x) && std::isfinite(move.y), SKILL_REQ_MAP_CHANGE);
        Require(move.serverType != _E_ST_ID_PVP_ && move.serverType != _E_ST_ID_TUTORIAL_, SKILL_REQ_MAP_CHANGE);
        // Only a field server has its ground tested; for the remaining server types the walkable
        // query is not made. The map range and the finite coordinates are proved by now, so the
        // query gets usable values.
        Require(move.serverType != _E_ST_ID_FIELD_ || ask.walkable(move.map, move.x, move.y), SKILL_REQ_MAP_CHANGE);
    });
}

SkillRequestVerdict CheckVehicleSkill(std::uint32_t skillIdx, const sPlayerSkill* skill,
                                      const SkillRequestCaster& caster, const SkillItemMoveQueries& ask)
{
    return Decide([&](SkillRequestVerdict& verdict) {
        CheckItemMoveGates(caster, SKILL_REQ_STATE);
        const sPlayerSkill& row = CheckRow(skill, skillIdx, "cSkillManager::VehicleSkillRequest");
        const sSkillStep& first =
            FirstStep(row, skillIdx, caster.id, "cSkillManager::VehiCleSkillRequest pStepInfo == NULL [%d,%d]");
        verdict.item = ask.item(SkillNeedItem(row));
        Require(verdict.item != 0, SKILL_REQ_COST);
        // The vehicle request shares the item-move gates, but a caster in monster form may not
        // ride.
        Require(!caster.monsterForm, SKILL_REQ_STATE);
        // The influence of the first step must be a vehicle's, whatever else the row contains.
        Require(ask.vehicleInfluence(first.mInfluenceIdx), SKILL_REQ_STATE);
    });
}

SkillRequestVerdict CheckRush(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step, std::uint8_t kind,
                              const SkillRequestCaster& caster, const SkillRequestTarget& target)
{
    constexpr const char* who = "cSkillManager::PlayerRushSkillRequest";
    return Decide([&](SkillRequestVerdict& verdict) {
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        CheckIndex(skillIdx, who);
        const sPlayerSkill& row = CheckRow(skill, skillIdx, who);
        // Kind 1 needs shot type 7 and every other kind needs 6. A mismatch counts as a wrong
        // index, not as bad data.
        Require(SkillShotType(row) == (kind == 1 ? 7u : 6u), SKILL_REQ_INDEX);
        Require(!caster.conditionBlocked, SKILL_REQ_COST);
        Require(!caster.monsterForm, SKILL_REQ_MONSTER_FORM);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        // Marks that the caster was free to start. Refusals above leave it false, and those below
        // are returned with it true.
        verdict.targetCleared = true;
        CheckPassive(row, skillIdx, who);
        if (!caster.learned)
        {
            cServerLog::WriteLog("cSkillManager::PlayerRushSkillRequest GetPlayerHaveSkill[%d,%d]", caster.id,
                                   skillIdx);
            throw Refusal{SKILL_REQ_LEARNED};
        }
        // Both steps count from 0. A caster who learned step 2 may use steps 0 to 2, and a request
        // for step 3 is refused.
        if (caster.learnedStep < step)
        {
            cServerLog::WriteLog("cSkillManager::PlayerRushSkillRequest stepIdx >= pSkillInfo->mStepCount  "
                                   "[%d,%d,(%d >= %d)]",
                                   caster.id, skillIdx, caster.learnedStep, row.mStepCount);
            throw Refusal{SKILL_REQ_LEARNED};
        }
        const sSkillStep& record = StepOf(row, step);
        if (!SkillWeaponMet(SkillNeedWeapon(row), caster.weaponCode, caster.armourKinds))
        {
            cServerLog::WriteLog("cSkillManager::PlayerRushSkillRequest IsEquipment == false");
            throw Refusal{SKILL_REQ_WEAPON};
        }
        CheckUseState(row, record, caster, who, false);
        CheckCosts(record, caster);
        // A rush accepts bound type 0 alone, so CheckObjectTarget with its wider choice is not
        // used here.
        if (SkillBoundType(row) != 0)
        {
            cServerLog::WriteLog("cSkillManager::PlayerRushSkillRequest mBoundType[%d,%d]", skillIdx,
                                   SkillBoundType(row));
            throw Refusal{SKILL_REQ_DATA};
        }
        const float reach = SkillStepTargetDist(record);
        if (reach == 0.0f)
        {
            cServerLog::WriteLog("cSkillManager::PlayerRushSkillRequest[%d] mTargetDist == 0", skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        // A rush always needs its target, even for the apply types that name the caster.
        Require(target.found && !target.dead, SKILL_REQ_TARGET);
        Require(target.relationAllowed, SKILL_REQ_RELATION);
        // Both radii are 0 and the range is the step's own distance, so the limit is that distance
        // plus the slack. The object skills use caster.range and the two radii instead.
        Require(SkillWithinReach(caster.place, 0.0f, target.place, 0.0f, reach), SKILL_REQ_REACH);
        // The influence, position, cool-time and path tests come after this, so their refusals
        // still report the target as taken.
        verdict.faced = verdict.targetTaken = true;
        CheckNeededInfluence(row, caster, target);
        Require(ClientNearServer(caster), SKILL_REQ_POSITION);
        CheckCoolTime(record, caster);
        Require(!caster.rushPathBlocked, SKILL_REQ_RUSH_PATH);
    });
}

SkillRequestVerdict CheckNonStop(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                 const SkillRequestCaster& caster, const SkillRequestTarget& target)
{
    constexpr const char* who = "PlayerNonStopSkillRequest";
    return Decide([&](SkillRequestVerdict& verdict) {
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        CheckIndex(skillIdx, who);
        const sPlayerSkill& row = CheckRow(skill, skillIdx, who);
        Require(!caster.conditionBlocked, SKILL_REQ_COST);
        Require(!caster.monsterForm, SKILL_REQ_MONSTER_FORM);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        verdict.targetCleared = true;
        CheckPassive(row, skillIdx, who);
        // Any shot type but the casting one is accepted, so this request needs no cast flag.
        if (SkillShotType(row) == SHOT_TYPE_CASTING)
        {
            cServerLog::WriteLog("PlayerNonStopSkillRequest[%d,%d] ShotType == eSHOTTYPE_CASTING", caster.id,
                                   skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        if (!caster.learned)
        {
            cServerLog::WriteLog("PlayerNonStopSkillRequest GetPlayerHaveSkill[%d,%d]", caster.id, skillIdx);
            throw Refusal{SKILL_REQ_LEARNED};
        }
        // Here a step above the learned one is a data refusal, not an unlearned one.
        if (caster.learnedStep < step)
        {
            cServerLog::WriteLog("cSkillManager::PlayerNonStopSkillRequest stepIdx >= pSkillInfo->mStepCount "
                                   "[%d,%d, (%d > %d)]",
                                   caster.id, skillIdx, caster.learnedStep, row.mStepCount);
            throw Refusal{SKILL_REQ_DATA};
        }
        // Tested here and not through StepOf to get a log line; the refusal code is the same.
        if (step >= row.mStepCount || !row.mSteps)
        {
            cServerLog::WriteLog("cSkillManager::PlayerNonStopSkillRequest pStepInfo == NULL [%d,%d]", caster.id,
                                   skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        const sSkillStep& record = row.mSteps[step];
        if (!SkillWeaponMet(SkillNeedWeapon(row), caster.weaponCode, caster.armourKinds))
        {
            cServerLog::WriteLog("PlayerNonStopSkillRequest IsEquipment == false");
            throw Refusal{SKILL_REQ_WEAPON};
        }
        CheckUseState(row, record, caster, who, false);
        CheckCosts(record, caster);
        const std::uint32_t bound = SkillBoundType(row);
        // The same choice as in CheckObjectTarget: used on the caster, or on a living target, and
        // any other bound type is bad data. There is no branch for dead targets, so apply type 5
        // also needs a living one.
        if (bound == 2 || ((bound == 0 || bound == 1 || bound == 3) && SkillAppliesToCaster(SkillApplyValueType(row))))
            verdict.onCaster = true;
        else if (bound == 0 || bound == 1 || bound == 3)
        {
            if (SkillStepTargetDist(record) == 0.0f)
            {
                cServerLog::WriteLog("PlayerNonStopSkillRequest[%d] mTargetDist == 0", skillIdx);
                throw Refusal{SKILL_REQ_DATA};
            }
            Require(target.found && !target.dead, SKILL_REQ_TARGET);
            Require(target.relationAllowed, SKILL_REQ_RELATION);
            Require(SkillWithinReach(caster.place, caster.radius, target.place, target.radius, caster.range),
                    SKILL_REQ_REACH);
            verdict.faced = verdict.targetTaken = true;
        }
        else
        {
            cServerLog::WriteLog("PlayerNonStopSkillRequest mBoundType[%d,%d]", skillIdx, bound);
            throw Refusal{SKILL_REQ_DATA};
        }
        CheckNeededInfluence(row, caster, target);
        Require(ClientNearServer(caster), SKILL_REQ_POSITION);
        CheckCoolTime(record, caster);
    });
}

SkillRequestVerdict CheckPositionSkill(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                       std::uint8_t castFlag, const SkillRequestCaster& caster,
                                       const SkillPlace& point)
{
    constexpr const char* who = "PlayerPositionSkillRequest";
    return Decide([&](SkillRequestVerdict& verdict) {
        // Set before the first test, so every verdict of this request carries it, refused or not.
        verdict.faced = true;
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        CheckIndex(skillIdx, who);
        const sPlayerSkill& row = CheckRow(skill, skillIdx, who);
        Require(caster.mayAttack, SKILL_REQ_STATE);
        Require(!caster.conditionBlocked, SKILL_REQ_COST);
        Require(!caster.monsterForm, SKILL_REQ_MONSTER_FORM);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        verdict.targetCleared = true;
        Require(ClientNearServer(caster), SKILL_REQ_POSITION);
        // The cast flag and the table must agree: flag 1 needs the casting shot type, and any
        // other flag needs a different one. Both kinds of mismatch are refused as bad data.
        if ((SkillShotType(row) == SHOT_TYPE_CASTING) != (castFlag == 1))
        {
            cServerLog::WriteLog(castFlag == 1 ? "PlayerPositionSkillRequest[%d] ShotType == eSHOTTYPE_CASTING[%d]"
                                                 : "PlayerPositionSkillRequest[%d] ShotType != eSHOTTYPE_CASTING[%d]",
                                   caster.id, skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        CheckPassive(row, skillIdx, who);
        if (!caster.learned)
        {
            cServerLog::WriteLog("PlayerPositionSkillRequest GetPlayerHaveSkill[%d,%d]", caster.id, skillIdx);
            throw Refusal{SKILL_REQ_LEARNED};
        }
        if (caster.learnedStep < step)
        {
            cServerLog::WriteLog("PlayerPositionSkillRequest stepIdx < skillStep[%d,%d,%d,%d]", caster.id,
                                   skillIdx, caster.learnedStep, step);
            throw Refusal{SKILL_REQ_LEARNED};
        }
        const sSkillStep& record = StepOf(row, step);
        if (!SkillWeaponMet(SkillNeedWeapon(row), caster.weaponCode, caster.armourKinds))
        {
            cServerLog::WriteLog("PlayerPositionSkillRequest IsEquipment == false");
            throw Refusal{SKILL_REQ_WEAPON};
        }
        CheckUseState(row, record, caster, who, false);
        CheckCosts(record, caster);
        const std::uint32_t bound = SkillBoundType(row);
        // Bound types 4 and 5 are the ones aimed at a point; those used on the caster or on an
        // object are refused here.
        if (bound != 4 && bound != 5)
        {
            cServerLog::WriteLog("PlayerPositionSkillRequest pSkillInfo->mBoundType[%d]", bound);
            throw Refusal{SKILL_REQ_DATA};
        }
        // A point has no body, so its radius is 0 and only the caster's radius, his range and the
        // slack count.
        Require(SkillWithinReach(caster.place, caster.radius, point, 0.0f, caster.range), SKILL_REQ_REACH);
        const std::uint32_t apply = SkillApplyValueType(row);
        // Types 1003 to 1006 ask about a target, and a point has none. They are refused even when
        // the row needs no influence: 1004 with a need of 0 fails, while 1001 with a need of 0
        // passes.
        if (SkillNeedInfluence(row) != 0 && (apply == 1001 || apply == 1002))
            Require(apply == 1001 ? caster.needBuff : caster.needDebuff, SKILL_REQ_INFLUENCE);
        else if (apply >= 1003 && apply <= 1006)
        {
            cServerLog::WriteLog("PlayerPositionSkillRequest pSkillInfo->mApplyValueType[%d] bad value", apply);
            throw Refusal{SKILL_REQ_INFLUENCE};
        }
        CheckCoolTime(record, caster);
    });
}

SkillRequestVerdict CheckRushAfter(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                   const SkillRequestCaster& caster, const SkillRequestTarget& target,
                                   bool deadTargetsRefused)
{
    constexpr const char* who = "PlayerObjectSkillRequest";
    return Decide([&](SkillRequestVerdict& verdict) {
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        CheckIndex(skillIdx, who);
        // Reads its own flag in place of mayAttack, since this request follows a rush.
        Require(caster.mayAttackAfterRush, SKILL_REQ_STATE);
        const sPlayerSkill& row = CheckRow(skill, skillIdx, who);
        Require(!caster.conditionBlocked, SKILL_REQ_COST);
        Require(!caster.monsterForm, SKILL_REQ_MONSTER_FORM);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        if (SkillShotType(row) == SHOT_TYPE_CASTING)
        {
            cServerLog::WriteLog("PlayerObjectSkillRequest[%d] ShotType != eSHOTTYPE_CASTING[%d]", caster.id,
                                   skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        CheckPassive(row, skillIdx, who);
        // A step outside the records is answered as not learned here, where StepOf would answer
        // bad data. The test also makes the indexing below valid.
        if (step >= row.mStepCount || !row.mSteps)
        {
            cServerLog::WriteLog("cSkillManager::PlayerRushAfterSkillRequest stepIdx >= pSkillInfo->mStepCount  "
                                   "[%d,%d,(%d >= %d)]",
                                   caster.id, skillIdx, step, row.mStepCount);
            throw Refusal{SKILL_REQ_LEARNED};
        }
        // Takes the place of the learned test: only the exact skill and step noted in the caster's
        // snapshot may follow.
        Require(skillIdx == caster.rushAfterSkill && step == caster.rushAfterStep, SKILL_REQ_LEARNED);
        const sSkillStep& record = row.mSteps[step];
        Require(SkillWeaponMet(SkillNeedWeapon(row), caster.weaponCode, caster.armourKinds), SKILL_REQ_WEAPON);
        CheckUseState(row, record, caster, who, true);
        CheckCosts(record, caster);
        CheckObjectTarget(row, record, caster, target, deadTargetsRefused, verdict);
        CheckNeededInfluence(row, caster, target);
        Require(ClientNearServer(caster), SKILL_REQ_POSITION);
    });
}

bool SkillWeaponMet(std::uint8_t code, std::uint32_t weapon, std::uint16_t armour)
{
    // Kind 9 counts as one-handed like kind 1, and it also meets code 7 together with kind 8.
    const bool oneHanded = weapon == 1 || weapon == 9;
    switch (code)
    {
    case 1: return oneHanded;
    // For codes 2 to 6 the code is the weapon kind itself. The codes from 8 to 12 accept several
    // kinds: code 11, for example, takes 1, 9, 2 and 3.
    case 2: case 3: case 4: case 5: case 6: return weapon == code;
    case 7: return weapon == 8 || weapon == 9;
    case 8: return oneHanded || weapon == 2;
    case 9: return oneHanded || weapon == 3;
    case 10: return weapon == 2 || weapon == 3;
    case 11: return oneHanded || weapon == 2 || weapon == 3;
    case 12: return weapon == 4 || weapon == 5;
    // Codes 13 to 15 look at the armour and ignore the weapon. The value must match exactly, so an
    // armour value of 3 meets none of the three.
    case 13: return armour == 1;
    case 14: return armour == 2;
    case 15: return armour == 4;
    // Code 0 and codes above 15 ask for nothing, so such a skill works with any equipment.
    default: return true;
    }
}

bool SkillAppliesToCaster(std::uint32_t applyType)
{
    // 1001 and 1002 belong here because they are the types whose needed influence is looked for on
    // the caster.
    return applyType == 1 || applyType == 1001 || applyType == 1002;
}

bool SkillWithinReach(const SkillPlace& from, float fromRadius, const SkillPlace& to, float toRadius, float range)
{
    // Radii of 1 and 2 with a range of 10 allow a distance of 13 plus the slack. Height counts
    // here, unlike in ClientNearServer, and a distance exactly at the limit is within reach.
    const float reach = fromRadius + range + toRadius + SKILL_REQUEST_SLACK;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    return dx * dx + dy * dy + dz * dz <= reach * reach;
}

SkillRequestVerdict CheckObjectSkill(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                     std::uint8_t castFlag, const SkillRequestCaster& caster,
                                     const SkillRequestTarget& target, bool deadTargetsRefused)
{
    return Decide([&](SkillRequestVerdict& verdict) {
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        if (skillIdx <= cHaveSkillObject::NORMAL_ATTACK_LAST)
        {
            cServerLog::WriteLog("PlayerObjectSkillRequest - skillIdx[%d] > NORMAL_ATTACK_SKILL_MAX", skillIdx);
            throw Refusal{SKILL_REQ_INDEX};
        }
        Require(caster.mayAttack, SKILL_REQ_STATE);
        if (!skill)
        {
            cServerLog::WriteLog("PlayerObjectSkillRequest skillScript[%d]", skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        Require(!caster.conditionBlocked, SKILL_REQ_COST);
        Require(!caster.monsterForm, SKILL_REQ_MONSTER_FORM);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        if ((SkillShotType(*skill) == SHOT_TYPE_CASTING) != (castFlag == 1))
        {
            cServerLog::WriteLog(castFlag == 1 ? "PlayerObjectSkillRequest[%d] ShotType == eSHOTTYPE_CASTING[%d]"
                                                 : "PlayerObjectSkillRequest[%d] ShotType != eSHOTTYPE_CASTING[%d]",
                                   caster.id, skillIdx);
            throw Refusal{SKILL_REQ_DATA};
        }
        if (SkillType(*skill) == SKILL_TYPE_PASSIVE)
        {
            cServerLog::WriteLog("PlayerObjectSkillRequest eSKILLTYPE_PASSIVE[%d,%d]", skillIdx, 1);
            throw Refusal{SKILL_REQ_PASSIVE};
        }
        // Learning a higher step leaves the lower ones usable. Whether the row has such a step is
        // tested separately by StepOf.
        Require(caster.learned && caster.learnedStep >= step, SKILL_REQ_LEARNED);
        const sSkillStep& record = StepOf(*skill, step);
        Require(SkillWeaponMet(SkillNeedWeapon(*skill), caster.weaponCode, caster.armourKinds), SKILL_REQ_WEAPON);
        CheckUseState(*skill, record, caster, "PlayerObjectSkillRequest", true);
        CheckCosts(record, caster);
        // Decides between caster and target and sets the flags. The influence, position and
        // cool-time tests follow, so a refusal from them can carry onCaster or targetTaken.
        CheckObjectTarget(*skill, record, caster, target, deadTargetsRefused, verdict);
        CheckNeededInfluence(*skill, caster, target);
        Require(ClientNearServer(caster), SKILL_REQ_POSITION);
        CheckCoolTime(record, caster);
    });
}

SkillRequestVerdict CheckNormalAttack(std::uint32_t skillIdx, const sPlayerSkill* skill, std::uint8_t step,
                                      const SkillRequestCaster& caster, const SkillRequestTarget& target)
{
    return Decide([&](SkillRequestVerdict& verdict) {
        Require(!caster.dead && !caster.state5, SKILL_REQ_STATE);
        // The mirror of CheckIndex: only indexes up to NORMAL_ATTACK_LAST are accepted.
        if (skillIdx > cHaveSkillObject::NORMAL_ATTACK_LAST)
        {
            cServerLog::WriteLog("PlayerNormalAttackRequest - skillIdx[%d] > NORMAL_ATTACK_SKILL_MAX", skillIdx);
            throw Refusal{SKILL_REQ_INDEX};
        }
        Require(caster.mayAttack, SKILL_REQ_STATE);
        Require(target.found, SKILL_REQ_TARGET);
        // Set as soon as the target exists, so a dead target is still faced although the attack is
        // refused.
        verdict.faced = true;
        Require(!target.dead, SKILL_REQ_TARGET);
        Require(!caster.monsterForm, SKILL_REQ_MONSTER_FORM);
        // Set much earlier than for the skills: an attack refused for position, a use in progress,
        // relation, reach or cool time still takes the target.
        verdict.targetTaken = true;
        Require(ClientNearServer(caster), SKILL_REQ_POSITION);
        Require(!caster.usingSkill, SKILL_REQ_BUSY);
        if (!skill)
        {
            cServerLog::WriteLog("playerNormalAttackRequest skillScript[%d]", skillIdx);
            // A missing row has its own code here, where the skill requests answer SKILL_REQ_DATA.
            throw Refusal{SKILL_REQ_NO_USE};
        }
        if (SkillType(*skill) == SKILL_TYPE_PASSIVE)
        {
            cServerLog::WriteLog("playerNormalAttackRequest eSKILLTYPE_PASSIVE[%d,%d]", skillIdx, 1);
            throw Refusal{SKILL_REQ_PASSIVE};
        }
        Require(caster.learned && caster.learnedStep >= step, SKILL_REQ_LEARNED);
        const sSkillStep& record = StepOf(*skill, step);
        Require(SkillWeaponMet(SkillNeedWeapon(*skill), caster.weaponCode, caster.armourKinds), SKILL_REQ_WEAPON);
        // Use state, costs and needed influences are not part of a normal attack; after the weapon
        // only relation, reach and cool time remain.
        Require(target.relationAllowed, SKILL_REQ_RELATION);
        Require(SkillWithinReach(caster.place, caster.radius, target.place, target.radius, caster.range),
                SKILL_REQ_REACH);
        CheckCoolTime(record, caster);
    });
}

void AddPassiveStepStatus(const sPlayerSkill& skill, const sSkillStep& step, std::uint32_t weaponCode,
                          std::uint16_t armourKinds, std::vector<StatusPlusAdd>& adds)
{
    // With the wrong equipment the list is left as it was. The bonuses therefore depend on what is
    // worn and must be gathered again when that changes.
    if (!SkillWeaponMet(SkillNeedWeapon(skill), weaponCode, armourKinds))
        return;
    // A step has two status slots, and kind 0 marks an empty one. Slots with kind 12, value 30 and
    // kind 0 append the single entry 12 with 30.0. Entries of the same kind are not merged here.
    for (const bool second : {false, true})
        if (const std::uint16_t kind = SkillStepStatusKind(step, second); kind != 0)
            adds.push_back({kind, static_cast<float>(SkillStepStatusValue(step, second))});
}

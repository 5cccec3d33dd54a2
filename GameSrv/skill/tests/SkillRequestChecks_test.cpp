/*
 * Tests the checks a skill request must pass before the skill is used, for each way of asking: on
 * an object, as a normal attack, blink, rush, rush follow-up, non-stop use, ground point, map
 * change, paid move or vehicle. The tables start from a request that is accepted, let a row change
 * a few of its inputs, and compare the answer with the code of the first check that fails. Rows
 * with two faults fix which check comes first, and that order differs between the kinds of
 * request. The checks work on plain caster, target and skill values, and the item moves ask the
 * world through callbacks. The last tests cover the weapon requirement and the entries that a
 * passive step adds to a status.
 */
#include "GameSrv/skill/SkillRequestChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/data/SkillScript.h"

namespace
{
// A hostile object skill of three steps: mana 10, hit points 50, reach 100, a cool time.
struct Fixture
{
    // The constructor makes a request that is accepted, often exactly at a limit, so that a small
    // change in a row tips it over.
    sPlayerSkill skill{};
    SkillRequestCaster caster;
    SkillRequestTarget target;
    // Sent apart from the skill row, so a row can change the requested index and leave the skill
    // data as it is. Index 99 is the last normal attack and 100 the first object skill.
    std::uint32_t skillIdx = 150;
    std::uint8_t step = 0;
    std::uint8_t castFlag = 0;
    bool deadTargetsRefused = false;
    // Makes the calls below pass a null skill, as when no row exists for the index.
    bool noSkill = false;

    Fixture()
    {
        skill.mSkillIdx = 150;
        skill.mKindA = 2;    // damage
        skill.mKindB = 1;    // instant
        skill.mValue14 = 2;  // enemies
        skill.mStepCount = 3;
        skill.mSteps = std::make_unique<sSkillStep[]>(3);
        // All three steps are alike, so a row that asks for another step changes nothing but the
        // step number.
        for (int i = 0; i < 3; ++i)
        {
            skill.mSteps[i] = sSkillStep{};
            skill.mSteps[i].mValue13 = 10;
            skill.mSteps[i].mValue15 = 50;
            skill.mSteps[i].mValue17 = 100.0f;
            // A step with 0 here has no cool time, and a running one is then ignored.
            skill.mSteps[i].mValue19 = 1000;
        }
        // The highest learned step, counted from 0, so steps 0 to 2 may be used.
        caster.learnedStep = 2;
        // The two costs have different limits. Mana may be spent to the last point, so 10 against
        // a cost of 10 passes; hit points must stay above their cost, so 50 against 50 is refused.
        caster.hp = 100;
        caster.maxHp = 100;
        caster.mp = 10;
        caster.maxMp = 100;
        caster.mpCost = 10;
        caster.range = 100.0f;
        target.found = true;
        target.place = {400.0f, 0.0f, 0.0f}; // exactly at the reach plus the slack
    }
    // Only this check and the rush follow-up are told whether skills on dead targets are refused.
    SkillRequestVerdict Object() const
    {
        return CheckObjectSkill(skillIdx, noSkill ? nullptr : &skill, step, castFlag, caster, target,
                                deadTargetsRefused);
    }
    // A normal attack has no cast flag to compare with the shot type.
    SkillRequestVerdict Attack() const
    {
        return CheckNormalAttack(skillIdx, noSkill ? nullptr : &skill, step, caster, target);
    }
    // Passes neither a step nor a target; the check works on the first step alone.
    SkillRequestVerdict Blink() const { return CheckBlink(noSkill ? nullptr : &skill, skillIdx, caster); }
    // The kind tells the two rush requests apart: 0 goes with shot type 6 and 1 with shot type 7.
    SkillRequestVerdict Rush(std::uint8_t kind) const
    {
        return CheckRush(skillIdx, noSkill ? nullptr : &skill, step, kind, caster, target);
    }
    SkillRequestVerdict NonStop() const { return CheckNonStop(skillIdx, noSkill ? nullptr : &skill, step, caster, target); }
    SkillRequestVerdict Point(const SkillPlace& point) const
    {
        return CheckPositionSkill(skillIdx, noSkill ? nullptr : &skill, step, castFlag, caster, point);
    }
    SkillRequestVerdict RushAfter() const
    {
        return CheckRushAfter(skillIdx, noSkill ? nullptr : &skill, step, caster, target, deadTargetsRefused);
    }
};

// The change is applied to a fresh fixture after the test's own setup, so it can override that
// setup.
struct Case
{
    const char* name;
    std::function<void(Fixture&)> change;
    std::uint32_t code;
};

TEST(SkillRequestChecks, ObjectSkillRefusesWithTheFirstFailingCheck)
{
    // The distance is taken in three dimensions: 400 along x and 30 in height make about 401,
    // beyond the 400 allowed. The client may be 300 from the caster's place, and 180 by 240 is
    // exactly that. The cast flag has to agree with the shot type in both directions. With
    // mValue14 at 1001 the needed buff is looked for on the caster, with 1003 on the target. A
    // maximum of 0 mana counts as a state not met, so no percentage is taken of it.
    const Case cases[] = {
        {"everything fits, mana equal to the cost, target exactly at reach", [](Fixture&) {}, SKILL_REQ_OK},
        {"index 99 is a normal attack's", [](Fixture& f) { f.skillIdx = 99; }, SKILL_REQ_INDEX},
        {"dead before the index", [](Fixture& f) { f.skillIdx = 99; f.caster.dead = true; }, SKILL_REQ_STATE},
        {"state 5", [](Fixture& f) { f.caster.state5 = true; }, SKILL_REQ_STATE},
        {"may not attack", [](Fixture& f) { f.caster.mayAttack = false; }, SKILL_REQ_STATE},
        {"no skill row", [](Fixture& f) { f.noSkill = true; }, SKILL_REQ_DATA},
        {"blocked by a condition", [](Fixture& f) { f.caster.conditionBlocked = true; }, SKILL_REQ_COST},
        {"in monster form", [](Fixture& f) { f.caster.monsterForm = true; }, SKILL_REQ_MONSTER_FORM},
        {"a use binds", [](Fixture& f) { f.caster.usingSkill = true; }, SKILL_REQ_BUSY},
        {"instant skill sent as a cast", [](Fixture& f) { f.castFlag = 1; }, SKILL_REQ_DATA},
        {"casting skill sent as instant", [](Fixture& f) { f.skill.mKindB = 2; }, SKILL_REQ_DATA},
        {"casting skill sent as a cast", [](Fixture& f) { f.skill.mKindB = 2; f.castFlag = 1; }, SKILL_REQ_OK},
        {"passive", [](Fixture& f) { f.skill.mKindA = 1; }, SKILL_REQ_PASSIVE},
        {"not learned", [](Fixture& f) { f.caster.learned = false; }, SKILL_REQ_LEARNED},
        {"learned step 2 allows step 2", [](Fixture& f) { f.step = 2; }, SKILL_REQ_OK},
        {"learned step 2 refuses step 3", [](Fixture& f) { f.step = 3; }, SKILL_REQ_LEARNED},
        {"a step beyond the rows", [](Fixture& f) { f.step = 3; f.caster.learnedStep = 3; }, SKILL_REQ_DATA},
        {"weapon", [](Fixture& f) { f.skill.mValue7 = 2; f.caster.weaponCode = 1; }, SKILL_REQ_WEAPON},
        {"use state: half the hit points exactly",
         [](Fixture& f) { f.skill.mValue8 = 1; f.skill.mSteps[0].mValue12 = 50; f.caster.hp = 1000;
                          f.caster.maxHp = 2000; }, SKILL_REQ_OK},
        {"use state: 49.95 percent counts as 49",
         [](Fixture& f) { f.skill.mValue8 = 1; f.skill.mSteps[0].mValue12 = 50; f.caster.hp = 999;
                          // 999 * 100 / 2000 is 49 in whole numbers and misses the 50. Hit points
                          // near 1000 keep the cost of 50 out of the way, so the refusal can come
                          // only from the use state.
                          f.caster.maxHp = 2000; }, SKILL_REQ_COST},
        {"use state with no maximum mana", [](Fixture& f) { f.skill.mValue8 = 3; f.caster.maxMp = 0; },
         SKILL_REQ_COST},
        {"use state 7 is no state", [](Fixture& f) { f.skill.mValue8 = 7; }, SKILL_REQ_DATA},
        {"mana one short", [](Fixture& f) { f.caster.mp = 9; }, SKILL_REQ_COST},
        {"hit-point cost equal to the hit points", [](Fixture& f) { f.caster.hp = 50; }, SKILL_REQ_COST},
        {"items missing", [](Fixture& f) { f.skill.mSteps[0].mValue16 = 1; f.caster.itemsAvailable = false; },
         SKILL_REQ_COST},
        {"no reach", [](Fixture& f) { f.skill.mSteps[0].mValue17 = 0.0f; }, SKILL_REQ_DATA},
        {"no target", [](Fixture& f) { f.target.found = false; }, SKILL_REQ_TARGET},
        {"dead target", [](Fixture& f) { f.target.dead = true; }, SKILL_REQ_TARGET},
        {"dead-target skill on a live target", [](Fixture& f) { f.skill.mValue14 = 5; }, SKILL_REQ_TARGET},
        {"dead-target skill on the dead", [](Fixture& f) { f.skill.mValue14 = 5; f.target.dead = true; },
         SKILL_REQ_OK},
        {"dead-target skill on a PvP server",
         [](Fixture& f) { f.skill.mValue14 = 5; f.target.dead = true; f.deadTargetsRefused = true; },
         SKILL_REQ_RELATION},
        {"not an enemy", [](Fixture& f) { f.target.relationAllowed = false; }, SKILL_REQ_RELATION},
        {"beyond reach", [](Fixture& f) { f.target.place.x = 400.5f; }, SKILL_REQ_REACH},
        {"beyond reach in height", [](Fixture& f) { f.target.place.z = 30.0f; }, SKILL_REQ_REACH},
        {"on the caster: the target is not looked at",
         [](Fixture& f) { f.skill.mValueC = 2; f.target.found = false; }, SKILL_REQ_OK},
        {"needed buff missing on the target",
         [](Fixture& f) { f.skill.mValue14 = 1003; f.skill.mValue15 = 7; }, SKILL_REQ_INFLUENCE},
        {"needed buff on the caster",
         [](Fixture& f) { f.skill.mValue14 = 1001; f.skill.mValue15 = 7; f.caster.needBuff = true; },
         SKILL_REQ_OK},
        {"client 300 away", [](Fixture& f) { f.caster.clientX = 180.0f; f.caster.clientY = 240.0f; }, SKILL_REQ_OK},
        {"client 301 away", [](Fixture& f) { f.caster.clientX = 301.0f; }, SKILL_REQ_POSITION},
        {"cool time running", [](Fixture& f) { f.caster.coolTimeRunning = true; }, SKILL_REQ_COOL_TIME},
        {"cool time of a step without one",
         [](Fixture& f) { f.caster.coolTimeRunning = true; f.skill.mSteps[0].mValue19 = 0; }, SKILL_REQ_OK},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each row keeps one row's change from reaching the next.
        Fixture fixture;
        c.change(fixture);
        EXPECT_EQ(fixture.Object().code, c.code) << c.name;
    }
}

// Besides its code the verdict tells the caller what becomes of the target. These cases show that
// the two are separate answers: a refused request can still have taken its target.
TEST(SkillRequestChecks, ObjectSkillTakesItsTargetOnlyOnceInReach)
{
    Fixture inReach;
    EXPECT_TRUE(inReach.Object().targetTaken);
    Fixture far;
    far.target.place.x = 500.0f;
    EXPECT_FALSE(far.Object().targetTaken);
    Fixture onCaster;
    // Apply type 1 puts the skill on the caster, so the object sent along is not taken as a target
    // even though it was found and is in reach.
    onCaster.skill.mValue14 = 1;
    const SkillRequestVerdict self = onCaster.Object();
    EXPECT_TRUE(self.onCaster);
    EXPECT_FALSE(self.targetTaken);
    // A position refusal comes after the target was taken, and keeps it.
    Fixture away;
    // 400 is past the 300 allowed between client and caster, while the target is still at reach.
    away.caster.clientY = 400.0f;
    const SkillRequestVerdict refused = away.Object();
    EXPECT_EQ(refused.code, SKILL_REQ_POSITION);
    EXPECT_TRUE(refused.targetTaken);
}

TEST(SkillRequestChecks, NormalAttackChecksItsOwnOrder)
{
    // The order differs from an object skill's: the target is looked for before monster form, and
    // the client's position is compared before the busy check. A missing skill row answers
    // SKILL_REQ_NO_USE here, not SKILL_REQ_DATA.
    const Case cases[] = {
        {"everything fits", [](Fixture&) {}, SKILL_REQ_OK},
        {"index 100 is an object skill's", [](Fixture& f) { f.skillIdx = 100; }, SKILL_REQ_INDEX},
        {"no target before monster form",
         [](Fixture& f) { f.target.found = false; f.caster.monsterForm = true; }, SKILL_REQ_TARGET},
        {"monster form", [](Fixture& f) { f.caster.monsterForm = true; }, SKILL_REQ_MONSTER_FORM},
        {"position before the busy check",
         [](Fixture& f) { f.caster.clientX = 301.0f; f.caster.usingSkill = true; }, SKILL_REQ_POSITION},
        {"a use binds", [](Fixture& f) { f.caster.usingSkill = true; }, SKILL_REQ_BUSY},
        {"no skill row", [](Fixture& f) { f.noSkill = true; }, SKILL_REQ_NO_USE},
        {"skill 1 not learned", [](Fixture& f) { f.caster.learned = false; }, SKILL_REQ_LEARNED},
        {"not an enemy", [](Fixture& f) { f.target.relationAllowed = false; }, SKILL_REQ_RELATION},
        {"beyond reach", [](Fixture& f) { f.target.place.x = 401.0f; }, SKILL_REQ_REACH},
        {"cool time running", [](Fixture& f) { f.caster.coolTimeRunning = true; }, SKILL_REQ_COOL_TIME},
    };
    for (const Case& c : cases)
    {
        Fixture fixture;
        // The highest index a normal attack may have, so the first row also tests the upper limit.
        fixture.skillIdx = 99;
        c.change(fixture);
        EXPECT_EQ(fixture.Attack().code, c.code) << c.name;
    }
}

TEST(SkillRequestChecks, BlinkChecksItsFirstStep)
{
    // The busy check comes before the attack state here, the reverse of an object skill. Use state
    // and costs are read from step 0, so a request with no step rows has to be refused before
    // them; a requested step of 9 does no harm because it is never passed on.
    const Case cases[] = {
        {"everything fits", [](Fixture&) {}, SKILL_REQ_OK},
        {"dead", [](Fixture& f) { f.caster.dead = true; }, SKILL_REQ_STATE},
        {"a use binds before the state", [](Fixture& f) { f.caster.usingSkill = true; f.caster.mayAttack = false; },
         SKILL_REQ_BUSY},
        {"may not attack", [](Fixture& f) { f.caster.mayAttack = false; }, SKILL_REQ_STATE},
        {"no skill row", [](Fixture& f) { f.noSkill = true; }, SKILL_REQ_DATA},
        {"no step rows", [](Fixture& f) { f.skill.mStepCount = 0; }, SKILL_REQ_DATA},
        {"not a blink's shot type", [](Fixture& f) { f.skill.mKindB = 6; }, SKILL_REQ_DATA},
        {"shot type 8 blinks too", [](Fixture& f) { f.skill.mKindB = 8; }, SKILL_REQ_OK},
        {"use state with no maximum hit points", [](Fixture& f) { f.skill.mValue8 = 1; f.caster.maxHp = 0; },
         SKILL_REQ_COST},
        {"use state 7 is no state", [](Fixture& f) { f.skill.mValue8 = 7; }, SKILL_REQ_DATA},
        {"mana one short", [](Fixture& f) { f.caster.mp = 9; }, SKILL_REQ_COST},
        {"hit-point cost equal to the hit points", [](Fixture& f) { f.caster.hp = 50; }, SKILL_REQ_COST},
        // A blink is not asked whether it is learned, cooling down or near the client's place here.
        {"cool time running", [](Fixture& f) { f.caster.coolTimeRunning = true; }, SKILL_REQ_OK},
        {"the requested step is not read", [](Fixture& f) { f.step = 9; }, SKILL_REQ_OK},
    };
    for (const Case& c : cases)
    {
        Fixture fixture;
        // The fixture's shot type 1 is not a blink's. Set before the change, so the rows with 6
        // and 8 can replace it.
        fixture.skill.mKindB = 5;
        c.change(fixture);
        EXPECT_EQ(fixture.Blink().code, c.code) << c.name;
    }
}

TEST(SkillRequestChecks, RushChecksItsKindReachAndPath)
{
    // Like Case, with the kind of rush request added.
    struct RushCase
    {
        const char* name;
        std::function<void(Fixture&)> change;
        std::uint8_t kind;
        std::uint32_t code;
    };
    // Reach is measured between centres. At 399 the rush passes with the caster's range at 0, so
    // the 100 comes from the step, plus 300. At 401 it is refused although a target radius of 50
    // would bring the edge to 351. Unlike an object skill, an apply type on the caster does not do
    // away with the target, and a skill bound to the caster is refused as data. The path is asked
    // last: when the cool time runs as well, the cool time answers.
    const RushCase cases[] = {
        {"a run that fits", [](Fixture&) {}, 0, SKILL_REQ_OK},
        {"an appearance that fits", [](Fixture& f) { f.skill.mKindB = 7; }, 1, SKILL_REQ_OK},
        {"protocol 93 with shot type 7", [](Fixture& f) { f.skill.mKindB = 7; }, 0, SKILL_REQ_INDEX},
        {"protocol 99 with shot type 6", [](Fixture&) {}, 1, SKILL_REQ_INDEX},
        {"index 99", [](Fixture& f) { f.skillIdx = 99; }, 0, SKILL_REQ_INDEX},
        {"state 5", [](Fixture& f) { f.caster.state5 = true; }, 0, SKILL_REQ_STATE},
        // The rush does not ask for the attack state.
        {"may not attack", [](Fixture& f) { f.caster.mayAttack = false; }, 0, SKILL_REQ_OK},
        {"blocked", [](Fixture& f) { f.caster.conditionBlocked = true; }, 0, SKILL_REQ_COST},
        {"monster form", [](Fixture& f) { f.caster.monsterForm = true; }, 0, SKILL_REQ_MONSTER_FORM},
        {"a use binds", [](Fixture& f) { f.caster.usingSkill = true; }, 0, SKILL_REQ_BUSY},
        {"passive", [](Fixture& f) { f.skill.mKindA = 1; }, 0, SKILL_REQ_PASSIVE},
        {"not learned", [](Fixture& f) { f.caster.learned = false; }, 0, SKILL_REQ_LEARNED},
        {"step above the learned one", [](Fixture& f) { f.caster.learnedStep = 0; f.step = 1; }, 0,
         SKILL_REQ_LEARNED},
        {"weapon", [](Fixture& f) { f.skill.mValue7 = 2; f.caster.weaponCode = 1; }, 0, SKILL_REQ_WEAPON},
        {"mana one short", [](Fixture& f) { f.caster.mp = 9; }, 0, SKILL_REQ_COST},
        {"bound to the caster", [](Fixture& f) { f.skill.mValueC = 2; }, 0, SKILL_REQ_DATA},
        {"no reach", [](Fixture& f) { f.skill.mSteps[0].mValue17 = 0.0f; }, 0, SKILL_REQ_DATA},
        {"an apply type on the caster still needs a target",
         [](Fixture& f) { f.skill.mValue14 = 1; f.target.found = false; }, 0, SKILL_REQ_TARGET},
        {"dead target", [](Fixture& f) { f.target.dead = true; }, 0, SKILL_REQ_TARGET},
        {"not an enemy", [](Fixture& f) { f.target.relationAllowed = false; }, 0, SKILL_REQ_RELATION},
        {"radii do not lengthen the reach",
         [](Fixture& f) { f.target.place.x = 399.0f; f.caster.radius = f.target.radius = 50.0f; f.caster.range = 0; },
         0, SKILL_REQ_OK},
        {"one beyond reach + 300", [](Fixture& f) { f.target.place.x = 401.0f; f.target.radius = 50.0f; }, 0,
         SKILL_REQ_REACH},
        {"needed buff missing", [](Fixture& f) { f.skill.mValue14 = 1003; f.skill.mValue15 = 7; }, 0,
         SKILL_REQ_INFLUENCE},
        {"client 301 away", [](Fixture& f) { f.caster.clientX = 301.0f; }, 0, SKILL_REQ_POSITION},
        {"cool time running", [](Fixture& f) { f.caster.coolTimeRunning = true; }, 0, SKILL_REQ_COOL_TIME},
        {"path blocked, last", [](Fixture& f) { f.caster.rushPathBlocked = true; }, 0, SKILL_REQ_RUSH_PATH},
        {"cool time before the path",
         [](Fixture& f) { f.caster.rushPathBlocked = true; f.caster.coolTimeRunning = true; }, 0,
         SKILL_REQ_COOL_TIME},
    };
    for (const RushCase& c : cases)
    {
        Fixture fixture;
        // The shot type of kind 0; the rows that use kind 1 set 7 themselves where they mean to be
        // accepted.
        fixture.skill.mKindB = 6;
        c.change(fixture);
        const SkillRequestVerdict verdict = fixture.Rush(c.kind);
        EXPECT_EQ(verdict.code, c.code) << c.name;
    }
    // The current target is dropped before the passive check and the target taken once in reach.
    Fixture fixture;
    fixture.skill.mKindB = 6;
    fixture.skill.mKindA = 1;
    // The passive skill is refused, yet the verdict says the target was cleared, so this flag is
    // not tied to an accepted request.
    EXPECT_TRUE(fixture.Rush(0).targetCleared);
    // Back to a damaging skill, so the same fixture now gets past the passive check and as far as
    // the reach.
    fixture.skill.mKindA = 2;
    EXPECT_TRUE(fixture.Rush(0).targetTaken);
}

TEST(SkillRequestChecks, NonStopChecksInItsOwnOrder)
{
    // A step above the learned one answers SKILL_REQ_DATA here, where the object and ground checks
    // answer SKILL_REQ_LEARNED. No cast flag is sent, so a casting skill is refused by its shot
    // type alone. A skill bound to a ground point is refused too, because this request carries an
    // object.
    const Case cases[] = {
        {"everything fits", [](Fixture&) {}, SKILL_REQ_OK},
        {"index 99", [](Fixture& f) { f.skillIdx = 99; }, SKILL_REQ_INDEX},
        {"no skill row", [](Fixture& f) { f.noSkill = true; }, SKILL_REQ_DATA},
        // A moving caster uses it: the attack state is not asked for.
        {"may not attack", [](Fixture& f) { f.caster.mayAttack = false; }, SKILL_REQ_OK},
        {"blocked", [](Fixture& f) { f.caster.conditionBlocked = true; }, SKILL_REQ_COST},
        {"monster form", [](Fixture& f) { f.caster.monsterForm = true; }, SKILL_REQ_MONSTER_FORM},
        {"a use binds", [](Fixture& f) { f.caster.usingSkill = true; }, SKILL_REQ_BUSY},
        {"passive", [](Fixture& f) { f.skill.mKindA = 1; }, SKILL_REQ_PASSIVE},
        {"a casting skill", [](Fixture& f) { f.skill.mKindB = 2; }, SKILL_REQ_DATA},
        {"not learned", [](Fixture& f) { f.caster.learned = false; }, SKILL_REQ_LEARNED},
        {"a step above the learned one is data, not unlearned",
         [](Fixture& f) { f.caster.learnedStep = 0; f.step = 1; }, SKILL_REQ_DATA},
        {"a step beyond the rows", [](Fixture& f) { f.caster.learnedStep = 3; f.step = 3; }, SKILL_REQ_DATA},
        {"weapon", [](Fixture& f) { f.skill.mValue7 = 2; f.caster.weaponCode = 1; }, SKILL_REQ_WEAPON},
        {"mana one short", [](Fixture& f) { f.caster.mp = 9; }, SKILL_REQ_COST},
        {"on the caster: the target is not looked at", [](Fixture& f) { f.skill.mValueC = 2; f.target.found = false; },
         SKILL_REQ_OK},
        {"no reach", [](Fixture& f) { f.skill.mSteps[0].mValue17 = 0.0f; }, SKILL_REQ_DATA},
        {"no target", [](Fixture& f) { f.target.found = false; }, SKILL_REQ_TARGET},
        {"not an enemy", [](Fixture& f) { f.target.relationAllowed = false; }, SKILL_REQ_RELATION},
        {"beyond reach", [](Fixture& f) { f.target.place.x = 400.5f; }, SKILL_REQ_REACH},
        {"a ground point's bound", [](Fixture& f) { f.skill.mValueC = 4; }, SKILL_REQ_DATA},
        {"client 301 away", [](Fixture& f) { f.caster.clientX = 301.0f; }, SKILL_REQ_POSITION},
        {"cool time running", [](Fixture& f) { f.caster.coolTimeRunning = true; }, SKILL_REQ_COOL_TIME},
    };
    for (const Case& c : cases)
    {
        Fixture fixture;
        c.change(fixture);
        EXPECT_EQ(fixture.NonStop().code, c.code) << c.name;
    }
    // As with an object skill, the caster as target and a taken target exclude each other in these
    // two cases.
    Fixture onCaster;
    onCaster.skill.mValue14 = 1;
    EXPECT_TRUE(onCaster.NonStop().onCaster);
    Fixture onTarget;
    EXPECT_FALSE(onTarget.NonStop().onCaster);
    EXPECT_TRUE(onTarget.NonStop().targetTaken);
}

TEST(SkillRequestChecks, GroundPointChecksItsBoundAndReach)
{
    // A point 400 away: the reach 100 and the slack.
    const SkillPlace atEdge{400.0f, 0.0f, 0.0f};
    // A missing skill row is found before the state is looked at, and the client's position is
    // compared before the shot type. Moving the caster to -0.5 makes the distance 400.5, while the
    // client stays well inside its 300. Apply type 1003 needs a buff on another object, which a
    // ground point does not have, so it is refused even with no buff named. Bounds 4 and 5 are the
    // two that the rows accept.
    const Case cases[] = {
        {"everything fits", [](Fixture&) {}, SKILL_REQ_OK},
        {"index 99", [](Fixture& f) { f.skillIdx = 99; }, SKILL_REQ_INDEX},
        {"no skill row before the state", [](Fixture& f) { f.noSkill = true; f.caster.mayAttack = false; },
         SKILL_REQ_DATA},
        {"may not attack", [](Fixture& f) { f.caster.mayAttack = false; }, SKILL_REQ_STATE},
        {"a use binds", [](Fixture& f) { f.caster.usingSkill = true; }, SKILL_REQ_BUSY},
        {"client 301 away before the shot type",
         [](Fixture& f) { f.caster.clientX = 301.0f; f.castFlag = 1; }, SKILL_REQ_POSITION},
        {"an instant skill sent as a cast", [](Fixture& f) { f.castFlag = 1; }, SKILL_REQ_DATA},
        {"a casting skill sent as a cast", [](Fixture& f) { f.skill.mKindB = 2; f.castFlag = 1; }, SKILL_REQ_OK},
        {"not learned", [](Fixture& f) { f.caster.learned = false; }, SKILL_REQ_LEARNED},
        {"step above the learned one", [](Fixture& f) { f.caster.learnedStep = 0; f.step = 1; },
         SKILL_REQ_LEARNED},
        {"mana one short", [](Fixture& f) { f.caster.mp = 9; }, SKILL_REQ_COST},
        {"an object's bound", [](Fixture& f) { f.skill.mValueC = 0; }, SKILL_REQ_DATA},
        {"bound 5", [](Fixture& f) { f.skill.mValueC = 5; }, SKILL_REQ_OK},
        {"beyond reach", [](Fixture& f) { f.caster.place.x = -0.5f; }, SKILL_REQ_REACH},
        {"an influence type of another object",
         [](Fixture& f) { f.skill.mValue14 = 1003; }, SKILL_REQ_INFLUENCE},
        {"the caster's needed buff missing", [](Fixture& f) { f.skill.mValue14 = 1001; f.skill.mValue15 = 7; },
         SKILL_REQ_INFLUENCE},
        {"cool time running", [](Fixture& f) { f.caster.coolTimeRunning = true; }, SKILL_REQ_COOL_TIME},
    };
    for (const Case& c : cases)
    {
        Fixture fixture;
        // The fixture's own bound is an object's and would be refused in each row, so the bound is
        // set here and the change may replace it.
        fixture.skill.mValueC = 4;
        c.change(fixture);
        EXPECT_EQ(fixture.Point(atEdge).code, c.code) << c.name;
    }
}

TEST(SkillRequestChecks, ARushFollowUpIsOnlyThePendingSkillAndStep)
{
    // The pending skill and step stand in for the learned skill, so a mismatch in either answers
    // SKILL_REQ_LEARNED. A step beyond the rows gives the same code even when it is the pending
    // one. The usual attack state is replaced by the one that follows a rush.
    const Case cases[] = {
        {"the pending skill and step", [](Fixture&) {}, SKILL_REQ_OK},
        {"another step", [](Fixture& f) { f.step = 1; }, SKILL_REQ_LEARNED},
        {"another skill", [](Fixture& f) { f.caster.rushAfterSkill = 151; }, SKILL_REQ_LEARNED},
        {"nothing pending", [](Fixture& f) { f.caster.rushAfterSkill = 0; }, SKILL_REQ_LEARNED},
        {"a step beyond the rows", [](Fixture& f) { f.step = 3; f.caster.rushAfterStep = 3; }, SKILL_REQ_LEARNED},
        {"not out of a rush", [](Fixture& f) { f.caster.mayAttackAfterRush = false; }, SKILL_REQ_STATE},
        {"a casting skill", [](Fixture& f) { f.skill.mKindB = 2; }, SKILL_REQ_DATA},
        // No learned skill and no cool time is asked for.
        {"not learned", [](Fixture& f) { f.caster.learned = false; }, SKILL_REQ_OK},
        {"cool time running", [](Fixture& f) { f.caster.coolTimeRunning = true; }, SKILL_REQ_OK},
        {"beyond reach", [](Fixture& f) { f.target.place.x = 400.5f; }, SKILL_REQ_REACH},
        {"dead target", [](Fixture& f) { f.target.dead = true; }, SKILL_REQ_TARGET},
        {"client 301 away", [](Fixture& f) { f.caster.clientX = 301.0f; }, SKILL_REQ_POSITION},
    };
    for (const Case& c : cases)
    {
        Fixture fixture;
        // Matches the fixture's skill 150 at step 0. A pending skill of 0 means that nothing is
        // awaited.
        fixture.caster.rushAfterSkill = 150;
        fixture.caster.rushAfterStep = 0;
        c.change(fixture);
        EXPECT_EQ(fixture.RushAfter().code, c.code) << c.name;
    }
}

// What the item moves ask of the world, as a test sets it; each query counts that it was asked.
struct MoveWorld
{
    // 0 stands for no usable item, which the checks refuse with the cost code.
    std::int32_t item = 500; // the usable item the slot holds
    bool walkable = true;
    bool vehicleInfluence = true;
    bool mayMoveTo = true;
    // The argument of the last item query, or 0 if it was never asked; askedPosition does the same
    // for mayMoveTo.
    std::uint32_t askedNeedItem = 0;
    std::uint32_t askedPosition = 0;

    // The callbacks hold a pointer to this object, so the world has to outlive them. They read its
    // fields when called, so a change made after this call would still be seen.
    SkillItemMoveQueries Queries()
    {
        SkillItemMoveQueries ask;
        ask.item = [this](std::uint32_t needItem) {
            askedNeedItem = needItem;
            return item;
        };
        // Answers the same for any map and point, so a row sets whether the ground is walkable and
        // not where.
        ask.walkable = [this](std::uint16_t, float, float) { return walkable; };
        ask.vehicleInfluence = [this](std::uint32_t) { return vehicleInfluence; };
        ask.mayMoveTo = [this](std::uint32_t position) {
            askedPosition = position;
            return mayMoveTo;
        };
        return ask;
    }
};

// Shared by the paid move and the vehicle tests, which is why the change also receives a paid
// move.
struct MoveCase
{
    const char* name;
    std::function<void(Fixture&, MoveWorld&, SkillPaidMove&)> change;
    std::uint32_t code;
};

TEST(SkillRequestChecks, MapChangeByItemNeedsItsItemAndAMoveToItsStepsPositionAllowedNow)
{
    struct MapChangeCase
    {
        const char* name;
        std::function<void(Fixture&, MoveWorld&)> change;
        std::uint32_t code;
        std::uint32_t position; // the position asked of the player when accepted
    };
    // A step has two effects, one in mCodeD with mValueD and one in mCodeE with mValueE, and the
    // value is the position to move to. Dead and state 5 answer SKILL_REQ_STATE, but a caster who
    // may not attack gets SKILL_REQ_MAP_CHANGE, the same code as a request rejection. The position
    // is compared only in accepted rows, so the refused ones leave it at 0.
    const MapChangeCase cases[] = {
        {"the first effect moves", [](Fixture&, MoveWorld&) {}, SKILL_REQ_OK, 200202},
        {"the second effect moves", [](Fixture& f, MoveWorld&) {
             // Clears the first effect, so that only the second can supply the position 200203.
             f.skill.mSteps[0].mCodeD = 0;
             f.skill.mSteps[0].mCodeE = SKILL_EFFECT_ITEM_MAP_CHANGE;
             f.skill.mSteps[0].mValueE = 200203;
         }, SKILL_REQ_OK, 200203},
        {"dead", [](Fixture& f, MoveWorld&) { f.caster.dead = true; }, SKILL_REQ_STATE, 0},
        {"state 5", [](Fixture& f, MoveWorld&) { f.caster.state5 = true; }, SKILL_REQ_STATE, 0},
        {"a use binds", [](Fixture& f, MoveWorld&) { f.caster.usingSkill = true; }, SKILL_REQ_BUSY, 0},
        {"may not attack", [](Fixture& f, MoveWorld&) { f.caster.mayAttack = false; }, SKILL_REQ_MAP_CHANGE, 0},
        {"a request rejection", [](Fixture& f, MoveWorld&) { f.caster.requestRejection = true; },
         SKILL_REQ_MAP_CHANGE, 0},
        {"no skill row", [](Fixture& f, MoveWorld&) { f.noSkill = true; }, SKILL_REQ_DATA, 0},
        {"no step rows", [](Fixture& f, MoveWorld&) { f.skill.mStepCount = 0; }, SKILL_REQ_DATA, 0},
        {"no usable item", [](Fixture&, MoveWorld& w) { w.item = 0; }, SKILL_REQ_COST, 0},
        {"no usable item before the effect", [](Fixture& f, MoveWorld& w) {
             w.item = 0;
             // A second fault besides the missing item: the cost code shows that the item is asked
             // for before the effect is read.
             f.skill.mSteps[0].mCodeD = SKILL_EFFECT_PAID_MAP_CHANGE;
         }, SKILL_REQ_COST, 0},
        {"a paid move's effect", [](Fixture& f, MoveWorld&) {
             f.skill.mSteps[0].mCodeD = SKILL_EFFECT_PAID_MAP_CHANGE;
         }, SKILL_REQ_MAP_CHANGE, 0},
        {"the move not allowed now", [](Fixture&, MoveWorld& w) { w.mayMoveTo = false; }, SKILL_REQ_MAP_CHANGE, 0},
    };
    for (const MapChangeCase& c : cases)
    {
        Fixture fixture;
        fixture.skill.mValue9 = 60011; // the needed item
        fixture.skill.mSteps[0].mCodeD = SKILL_EFFECT_ITEM_MAP_CHANGE;
        fixture.skill.mSteps[0].mValueD = 200202;
        MoveWorld world;
        // Runs before the queries are made and after the defaults are set, so a row can replace
        // the skill's data as well as the world's answers.
        c.change(fixture, world);
        const SkillRequestVerdict verdict = CheckMapChangeSkill(
            fixture.skillIdx, fixture.noSkill ? nullptr : &fixture.skill, fixture.caster, world.Queries());
        EXPECT_EQ(verdict.code, c.code) << c.name;
        // A refused request may stop before it asks the world, so what was asked is compared only
        // after an acceptance.
        if (c.code == SKILL_REQ_OK)
        {
            // The verdict hands back the item that the query found, not the number the skill asked
            // for, which is 60011.
            EXPECT_EQ(verdict.item, 500) << c.name;
            EXPECT_EQ(world.askedNeedItem, 60011u) << c.name;
            EXPECT_EQ(world.askedPosition, c.position) << c.name;
        }
    }
}

TEST(SkillRequestChecks, PaidMoveGoesToMapsOneToTwentyTwoWalkableOnAFieldServer)
{
    // Maps 1 and 22 are both inside the range, and 0 and 23 lie just outside it. The item is asked
    // for before the map is checked. The point that is not a number is refused although the ground
    // answers walkable, so that refusal does not depend on the query; such a value compares false
    // with any number and would slip through a plain range test. A pending trial is refused here,
    // a state that the other item moves are not tested with.
    const MoveCase cases[] = {
        {"map 22 walkable on a field server", [](Fixture&, MoveWorld&, SkillPaidMove&) {}, SKILL_REQ_OK},
        {"map 1", [](Fixture&, MoveWorld&, SkillPaidMove& m) { m.map = 1; }, SKILL_REQ_OK},
        {"map 0", [](Fixture&, MoveWorld&, SkillPaidMove& m) { m.map = 0; }, SKILL_REQ_MAP_CHANGE},
        {"map 23", [](Fixture&, MoveWorld&, SkillPaidMove& m) { m.map = 23; }, SKILL_REQ_MAP_CHANGE},
        {"not walkable", [](Fixture&, MoveWorld& w, SkillPaidMove&) { w.walkable = false; }, SKILL_REQ_MAP_CHANGE},
        {"a theme server does not ask the ground", [](Fixture&, MoveWorld& w, SkillPaidMove& m) {
             // The ground would refuse, so an acceptance shows that its answer plays no part on
             // this kind of server.
             w.walkable = false;
             m.serverType = _E_ST_ID_THEME_;
         }, SKILL_REQ_OK},
        {"a wave server does not ask the ground", [](Fixture&, MoveWorld& w, SkillPaidMove& m) {
             w.walkable = false;
             m.serverType = _E_ST_ID_WAVE_;
         }, SKILL_REQ_OK},
        {"a PvP server", [](Fixture&, MoveWorld&, SkillPaidMove& m) { m.serverType = _E_ST_ID_PVP_; },
         SKILL_REQ_MAP_CHANGE},
        {"a tutorial server", [](Fixture&, MoveWorld&, SkillPaidMove& m) { m.serverType = _E_ST_ID_TUTORIAL_; },
         SKILL_REQ_MAP_CHANGE},
        {"a point that is not a number", [](Fixture&, MoveWorld&, SkillPaidMove& m) { m.x = std::nanf(""); },
         SKILL_REQ_MAP_CHANGE},
        {"a trial pending", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.caster.trialPending = true; },
         SKILL_REQ_MAP_CHANGE},
        {"no paid effect", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.skill.mSteps[0].mCodeE = 0; },
         SKILL_REQ_MAP_CHANGE},
        {"no usable item before the map", [](Fixture&, MoveWorld& w, SkillPaidMove& m) {
             w.item = 0;
             m.map = 23;
         }, SKILL_REQ_COST},
        {"may not attack", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.caster.mayAttack = false; },
         SKILL_REQ_MAP_CHANGE},
        {"a request rejection", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.caster.requestRejection = true; },
         SKILL_REQ_MAP_CHANGE},
    };
    for (const MoveCase& c : cases)
    {
        Fixture fixture;
        fixture.skill.mValue9 = 9002; // the needed item
        // The paid effect is put in the second slot, and the row without it clears just this
        // field.
        fixture.skill.mSteps[0].mCodeE = 2001;
        MoveWorld world;
        // Starts at the upper limit of the maps, on the kind of server that asks the ground.
        SkillPaidMove move{22, 100.0f, 200.0f, _E_ST_ID_FIELD_};
        c.change(fixture, world, move);
        const SkillRequestVerdict verdict =
            CheckPaidMapChangeSkill(fixture.skillIdx, &fixture.skill, fixture.caster, move, world.Queries());
        EXPECT_EQ(verdict.code, c.code) << c.name;
        if (c.code == SKILL_REQ_OK)
        {
            EXPECT_EQ(verdict.item, 500) << c.name;
            EXPECT_EQ(world.askedNeedItem, 9002u) << c.name;
        }
    }
}

TEST(SkillRequestChecks, VehicleNeedsItsItemAHumanFormAndTheVehicleInfluence)
{
    // A caster who may not attack gets SKILL_REQ_STATE here, not the map change code of the other
    // item moves, and a request rejection does not stop him. Monster form is looked at after the
    // item, so a caster who fails both gets the cost code.
    const MoveCase cases[] = {
        {"everything fits", [](Fixture&, MoveWorld&, SkillPaidMove&) {}, SKILL_REQ_OK},
        {"state 5", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.caster.state5 = true; }, SKILL_REQ_STATE},
        {"a use binds", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.caster.usingSkill = true; }, SKILL_REQ_BUSY},
        {"may not attack", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.caster.mayAttack = false; },
         SKILL_REQ_STATE},
        {"no skill row", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.noSkill = true; }, SKILL_REQ_DATA},
        {"no step rows", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.skill.mStepCount = 0; }, SKILL_REQ_DATA},
        {"no usable item", [](Fixture&, MoveWorld& w, SkillPaidMove&) { w.item = 0; }, SKILL_REQ_COST},
        // Monster form refuses with the state's code, after the item.
        {"in monster form", [](Fixture& f, MoveWorld&, SkillPaidMove&) { f.caster.monsterForm = true; },
         SKILL_REQ_STATE},
        {"no item before monster form", [](Fixture& f, MoveWorld& w, SkillPaidMove&) {
             f.caster.monsterForm = true;
             w.item = 0;
         }, SKILL_REQ_COST},
        {"an influence without the vehicle", [](Fixture&, MoveWorld& w, SkillPaidMove&) { w.vehicleInfluence = false; },
         SKILL_REQ_STATE},
        {"a request rejection is no matter", [](Fixture& f, MoveWorld&, SkillPaidMove&) {
             f.caster.requestRejection = true;
         }, SKILL_REQ_OK},
    };
    for (const MoveCase& c : cases)
    {
        Fixture fixture;
        MoveWorld world;
        // Differs from the default 500, so the comparison below shows that the item comes from
        // this world's query.
        world.item = 60013;
        // Needed only to fill the change's third parameter; the vehicle check does not receive it.
        SkillPaidMove move;
        c.change(fixture, world, move);
        const SkillRequestVerdict verdict = CheckVehicleSkill(
            fixture.skillIdx, fixture.noSkill ? nullptr : &fixture.skill, fixture.caster, world.Queries());
        EXPECT_EQ(verdict.code, c.code) << c.name;
        if (c.code == SKILL_REQ_OK)
        {
            EXPECT_EQ(verdict.item, 60013) << c.name;
        }
    }
}

TEST(SkillRequestChecks, WeaponRequirements)
{
    struct Row
    {
        std::uint8_t code;
        std::uint32_t weapon;
        std::uint16_t armour;
        bool met;
    };
    // Columns are requirement, weapon, armour and whether it is met. Requirements 0 and 16 are met
    // with nothing worn. For 13 the weapon is 0 in both rows and the armour decides: 1 meets it
    // and 3 does not. Requirement 15 is likewise met with no weapon at all.
    const Row rows[] = {{0, 0, 0, true},  {16, 0, 0, true},  {1, 9, 0, true},   {1, 2, 0, false},
                        {7, 8, 0, true},  {7, 1, 0, false},  {11, 3, 0, true},  {12, 6, 0, false},
                        {13, 0, 1, true}, {13, 0, 3, false}, {15, 0, 4, true},  {6, 6, 0, true}};
    for (const Row& row : rows)
        EXPECT_EQ(SkillWeaponMet(row.code, row.weapon, row.armour), row.met)
            << int(row.code) << " " << row.weapon << " " << row.armour;
}

TEST(SkillRequestChecks, APassiveStepAddsItsEntriesWhenTheWeaponMeetsIt)
{
    // Skill and step are reused by all the rows; each row sets the requirement and the second code
    // again, so nothing carries over from the row before.
    sPlayerSkill skill{};
    sSkillStep step{};
    step.mCodeD = 103;
    step.mValueD = 9;
    step.mCodeE = 108;
    // The field is unsigned, so -50 is stored as 4294967246. It has to be read as signed before it
    // becomes a float, or the status would gain about four billion.
    step.mValueE = static_cast<std::uint32_t>(-50);
    struct Row
    {
        std::uint8_t requirement;
        std::uint16_t secondCode;
        std::uint32_t weapon;
        std::vector<std::pair<std::uint32_t, float>> adds;
    };
    // With requirement 1, weapon 9 gives both entries and weapon 2 gives none, so a requirement
    // that is not met drops the whole step. A second code of 0 is an empty slot and adds no entry,
    // even though its value is still -50.
    const Row rows[] = {{0, 108, 0, {{103, 9.0f}, {108, -50.0f}}},
                        {1, 108, 9, {{103, 9.0f}, {108, -50.0f}}},
                        {1, 108, 2, {}},
                        {0, 0, 0, {{103, 9.0f}}}};
    for (const Row& row : rows)
    {
        skill.mValue7 = row.requirement;
        step.mCodeE = row.secondCode;
        // The check adds to the end of this list, so each row needs an empty one.
        std::vector<StatusPlusAdd> adds;
        AddPassiveStepStatus(skill, step, row.weapon, 0, adds);
        std::vector<std::pair<std::uint32_t, float>> got;
        // Turned into pairs so that the lists can be compared as a whole, which also tests their
        // order and number.
        for (const StatusPlusAdd& add : adds)
            got.emplace_back(add.kind, add.value);
        EXPECT_EQ(got, row.adds) << int(row.requirement) << " " << row.weapon;
    }
}
} // namespace

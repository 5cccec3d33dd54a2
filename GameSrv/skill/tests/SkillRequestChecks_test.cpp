#include "GameSrv/skill/SkillRequestChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "GameSrv/data/SkillScript.h"

namespace
{
// A hostile object skill of three steps: mana 10, hit points 50, reach 100, a cool time.
struct Fixture
{
    sPlayerSkill skill{};
    SkillRequestCaster caster;
    SkillRequestTarget target;
    std::uint32_t skillIdx = 150;
    std::uint8_t step = 0;
    std::uint8_t castFlag = 0;
    bool deadTargetsRefused = false;
    bool noSkill = false;

    Fixture()
    {
        skill.mSkillIdx = 150;
        skill.mKindA = 2;    // damage
        skill.mKindB = 1;    // instant
        skill.mValue14 = 2;  // enemies
        skill.mStepCount = 3;
        skill.mSteps = std::make_unique<sSkillStep[]>(3);
        for (int i = 0; i < 3; ++i)
        {
            skill.mSteps[i] = sSkillStep{};
            skill.mSteps[i].mValue13 = 10;
            skill.mSteps[i].mValue15 = 50;
            skill.mSteps[i].mValue17 = 100.0f;
            skill.mSteps[i].mValue19 = 1000;
        }
        caster.learnedStep = 2;
        caster.hp = 100;
        caster.maxHp = 100;
        caster.mp = 10;
        caster.maxMp = 100;
        caster.mpCost = 10;
        caster.range = 100.0f;
        target.found = true;
        target.place = {400.0f, 0.0f, 0.0f}; // exactly at the reach plus the slack
    }
    SkillRequestVerdict Object() const
    {
        return CheckObjectSkill(skillIdx, noSkill ? nullptr : &skill, step, castFlag, caster, target,
                                deadTargetsRefused);
    }
    SkillRequestVerdict Attack() const
    {
        return CheckNormalAttack(skillIdx, noSkill ? nullptr : &skill, step, caster, target);
    }
};

struct Case
{
    const char* name;
    std::function<void(Fixture&)> change;
    std::uint32_t code;
};

TEST(SkillRequestChecks, ObjectSkillRefusesWithTheFirstFailingCheck)
{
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
        Fixture fixture;
        c.change(fixture);
        EXPECT_EQ(fixture.Object().code, c.code) << c.name;
    }
}

TEST(SkillRequestChecks, ObjectSkillTakesItsTargetOnlyOnceInReach)
{
    Fixture inReach;
    EXPECT_TRUE(inReach.Object().targetTaken);
    Fixture far;
    far.target.place.x = 500.0f;
    EXPECT_FALSE(far.Object().targetTaken);
    Fixture onCaster;
    onCaster.skill.mValue14 = 1;
    const SkillRequestVerdict self = onCaster.Object();
    EXPECT_TRUE(self.onCaster);
    EXPECT_FALSE(self.targetTaken);
    // A position refusal comes after the target was taken, and keeps it.
    Fixture away;
    away.caster.clientY = 400.0f;
    const SkillRequestVerdict refused = away.Object();
    EXPECT_EQ(refused.code, SKILL_REQ_POSITION);
    EXPECT_TRUE(refused.targetTaken);
}

TEST(SkillRequestChecks, NormalAttackChecksItsOwnOrder)
{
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
        fixture.skillIdx = 99;
        c.change(fixture);
        EXPECT_EQ(fixture.Attack().code, c.code) << c.name;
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
    const Row rows[] = {{0, 0, 0, true},  {16, 0, 0, true},  {1, 9, 0, true},   {1, 2, 0, false},
                        {7, 8, 0, true},  {7, 1, 0, false},  {11, 3, 0, true},  {12, 6, 0, false},
                        {13, 0, 1, true}, {13, 0, 3, false}, {15, 0, 4, true},  {6, 6, 0, true}};
    for (const Row& row : rows)
        EXPECT_EQ(SkillWeaponMet(row.code, row.weapon, row.armour), row.met)
            << int(row.code) << " " << row.weapon << " " << row.armour;
}
} // namespace

// The checks of a player's requests to use his monster form's attacks, as a table: each case changes one fact of a
// request that passes and names the first refusal.
#include "GameSrv/skill/MonsterFormChecks.h"

#include <gtest/gtest.h>

#include <functional>

#include "GameSrv/data/SkillScript.h"

namespace
{
// An instant hostile melee attack of the form (reach 100, 10 mana), on a monster 100 away.
struct Request
{
    // The defaults and the constructor together make a request that passes; a case then breaks
    // only what it wants to test.
    eFormRequest kind = eFormRequest::ATTACK;
    std::uint32_t attackType = 0;
    sMonsterSkill skill{};
    // Makes Check pass a null record while skill stays filled in, so a case can still change its
    // fields.
    bool noSkill = false;
    // In the case names, 0 goes with request 7 and 1 with request 30. An instant attack must come
    // with 0 and a cast attack with 1.
    std::uint8_t castFlag = 0;
    MonsterFormCaster caster;
    MonsterFormTarget target;
    SkillPlace point{200.0f, 0.0f, 0.0f};

    Request()
    {
        // Equal to the caster's form below, so the record belongs to the form he wears.
        skill.mMonsterIdx = 1004;
        skill.mValue18 = 1;   // no cast
        skill.mValue19 = 0;   // on the target
        skill.mSkillType = 2; // hostile
        skill.mRange = 100.0f;
        caster.form = 1004;
        // Exactly the cost, which still passes; the case with 9 shows the first refused value.
        caster.mp = 10;
        caster.mpCost = 10;
        caster.radius = 10.0f;
        caster.range = 100.0f;
        target.found = target.monster = true;
        target.place = {100.0f, 0.0f, 0.0f};
        target.radius = 10.0f;
    }
    SkillRequestVerdict Check() const
    {
        return CheckMonsterFormRequest(kind, attackType, noSkill ? nullptr : &skill, castFlag, caster, target, point);
    }
};

struct Case
{
    const char* name;
    // Gets a fresh request to alter. Named helpers such as Point fit here as well as lambdas, and
    // a lambda may call a helper first and then change more.
    std::function<void(Request&)> change;
    std::uint32_t code;
};

// Changes the request kind and the record together, because they must agree: a ground record on a
// plain attack, or a plain record on a ground request, is refused with SKILL_REQ_DATA.
void Point(Request& r)
{
    r.kind = eFormRequest::POINT;
    r.skill.mValue19 = 4;
}

// Changes the request kind alone and leaves the record instant, which this kind needs: with
// mValue18 at 2 it is refused.
void NonStop(Request& r)
{
    r.kind = eFormRequest::NONSTOP;
}

// Cases with two faults fix the order of the checks. A dead caster in human form gets STATE, not
// INDEX; attack number 5 without a record gets INDEX, not DATA; a missing target with a far client
// gets TARGET, not POSITION. Moving a check changes the code a player gets, even if the same
// requests are still refused.
TEST(MonsterFormChecks, TheFirstFailingCheckGivesTheCode)
{
    // mSkillType decides whom an attack may hit: 1 needs no target, 2 takes a foreign monster or a
    // player he may attack, 3 refuses a monster, 4 wants his own group, and 5 is refused as bad
    // data. Limits are inclusive: a target at 420 and a client 300 away pass, 421 and 301 do not.
    // A ground point ends at 410, ten less, which matches the target's radius of 10 that a point
    // lacks. A blocking condition shares SKILL_REQ_COST with missing mana.
    const Case cases[] = {
        {"an attack in reach", [](Request&) {}, SKILL_REQ_OK},
        {"a ground attack in reach", Point, SKILL_REQ_OK},
        {"a non-stop use", NonStop, SKILL_REQ_OK},
        {"dead before anything", [](Request& r) { r.caster.dead = true; r.caster.form = 0; }, SKILL_REQ_STATE},
        {"in human form", [](Request& r) { r.caster.form = 0; }, SKILL_REQ_INDEX},
        {"attack number 5", [](Request& r) { r.attackType = 5; r.noSkill = true; }, SKILL_REQ_INDEX},
        {"no record", [](Request& r) { r.noSkill = true; }, SKILL_REQ_DATA},
        {"may not attack", [](Request& r) { r.caster.mayAttack = false; }, SKILL_REQ_STATE},
        {"a non-stop use needs no attack state", [](Request& r) { NonStop(r); r.caster.mayAttack = false; },
         SKILL_REQ_OK},
        {"a blocking condition spares the plain attacks", [](Request& r) { r.caster.conditionBlocked = true; },
         SKILL_REQ_OK},
        {"a blocking condition stops attack 2",
         [](Request& r) { r.attackType = 2; r.caster.conditionBlocked = true; }, SKILL_REQ_COST},
        {"a use still binds him", [](Request& r) { r.caster.usingSkill = true; }, SKILL_REQ_BUSY},
        {"request 30 for an instant attack", [](Request& r) { r.castFlag = 1; }, SKILL_REQ_DATA},
        {"request 7 for a cast attack", [](Request& r) { r.skill.mValue18 = 2; }, SKILL_REQ_DATA},
        {"request 30 for a cast attack", [](Request& r) { r.skill.mValue18 = 2; r.castFlag = 1; }, SKILL_REQ_OK},
        {"a non-stop use of a cast attack", [](Request& r) { NonStop(r); r.skill.mValue18 = 2; }, SKILL_REQ_DATA},
        {"mana below the cost", [](Request& r) { r.caster.mp = 9; }, SKILL_REQ_COST},
        {"a ground attack on request 7", [](Request& r) { r.skill.mValue19 = 4; }, SKILL_REQ_DATA},
        {"an object attack on request 38", [](Request& r) { Point(r); r.skill.mValue19 = 0; }, SKILL_REQ_DATA},
        {"an attack without a reach", [](Request& r) { r.skill.mRange = 0.0f; }, SKILL_REQ_DATA},
        {"no target", [](Request& r) { r.target.found = false; }, SKILL_REQ_TARGET},
        {"a dead target", [](Request& r) { r.target.dead = true; }, SKILL_REQ_TARGET},
        {"a monster of his own team", [](Request& r) { r.target.sameTeamMonster = true; }, SKILL_REQ_RELATION},
        {"a non-stop use takes any monster",
         [](Request& r) { NonStop(r); r.target.sameTeamMonster = true; }, SKILL_REQ_OK},
        {"a player he may not attack", [](Request& r) { r.target.monster = false; r.target.player = true; },
         SKILL_REQ_RELATION},
        {"a player he may attack",
         [](Request& r) { r.target.monster = false; r.target.player = r.target.mayAttackPlayer = true; },
         SKILL_REQ_OK},
        {"a monster for a players' attack", [](Request& r) { r.skill.mSkillType = 3; }, SKILL_REQ_RELATION},
        {"a party attack on a stranger", [](Request& r) { r.skill.mSkillType = 4; }, SKILL_REQ_RELATION},
        {"a party attack on his group",
         [](Request& r) { r.skill.mSkillType = 4; r.target.sameGroup = true; }, SKILL_REQ_OK},
        {"target mode 5", [](Request& r) { r.skill.mSkillType = 5; }, SKILL_REQ_DATA},
        {"a non-stop use of mode 1003", [](Request& r) { NonStop(r); r.skill.mSkillType = 1003; }, SKILL_REQ_DATA},
        {"a non-stop party use", [](Request& r) { NonStop(r); r.skill.mSkillType = 4; r.target.sameGroup = true; },
         SKILL_REQ_DATA},
        {"the target at the reach's edge", [](Request& r) { r.target.place.x = 420.0f; }, SKILL_REQ_OK},
        {"the target one past it", [](Request& r) { r.target.place.x = 421.0f; }, SKILL_REQ_REACH},
        {"the reach counts the height", [](Request& r) { r.target.place = {0.0f, 0.0f, 421.0f}; }, SKILL_REQ_REACH},
        {"an attack on himself needs no target",
         [](Request& r) { r.skill.mSkillType = 1; r.target.found = false; }, SKILL_REQ_OK},
        {"an attack on his own bound keeps no target",
         [](Request& r) { r.skill.mValue19 = 2; r.target.found = false; }, SKILL_REQ_OK},
        {"the client 300 away", [](Request& r) { r.caster.clientY = 300.0f; }, SKILL_REQ_OK},
        {"the client 301 away", [](Request& r) { r.caster.clientY = 301.0f; }, SKILL_REQ_POSITION},
        {"the target is checked before the client",
         [](Request& r) { r.caster.clientY = 301.0f; r.target.found = false; }, SKILL_REQ_TARGET},
        {"a ground attack checks the client before the shot",
         [](Request& r) { Point(r); r.caster.clientY = 301.0f; r.castFlag = 1; }, SKILL_REQ_POSITION},
        {"a ground point out of reach", [](Request& r) { Point(r); r.point.x = 411.0f; }, SKILL_REQ_REACH},
        {"a ground point at the reach", [](Request& r) { Point(r); r.point.x = 410.0f; }, SKILL_REQ_OK},
        {"still cooling down", [](Request& r) { r.caster.attackReady = false; }, SKILL_REQ_COOL_TIME},
        {"cooling down is checked last",
         [](Request& r) { r.caster.attackReady = false; r.caster.clientY = 301.0f; }, SKILL_REQ_POSITION},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so no change leaks into the next one.
        Request request;
        c.change(request);
        EXPECT_EQ(request.Check().code, c.code) << c.name;
    }
}

// A passing code alone does not tell the caller what to do with the current target, so the flags
// beside it are checked here.
TEST(MonsterFormChecks, TheVerdictSaysWhatTheChecksChanged)
{
    Request attack;
    const SkillRequestVerdict hit = attack.Check();
    EXPECT_TRUE(hit.faced && hit.targetTaken);
    EXPECT_FALSE(hit.onCaster || hit.targetCleared);

    Request self;
    // An attack on himself makes the caster the centre, even though the request still holds a
    // valid monster.
    self.skill.mSkillType = 1;
    EXPECT_TRUE(self.Check().onCaster);

    Request ground;
    Point(ground);
    const SkillRequestVerdict point = ground.Check();
    // A ground attack drops the earlier target and takes no new one, unlike the plain attack
    // above.
    EXPECT_TRUE(point.targetCleared);
    EXPECT_FALSE(point.targetTaken);

    Request area;
    NonStop(area);
    // Bound to the caster, the use needs no target: it passes although none is found, and the old
    // target is cleared.
    area.skill.mValue19 = 2;
    area.target.found = false;
    const SkillRequestVerdict around = area.Check();
    EXPECT_EQ(around.code, SKILL_REQ_OK);
    EXPECT_TRUE(around.onCaster && around.targetCleared);
}
} // namespace

/*
 * Puts status influences on a monster and checks their effect: stopping, silencing, immunity,
 * fear, taunt, soaked damage, slowing and the aura a mode lays. SetUp loads the made-up influence
 * rows and sets the influence clock; a test then spawns its monster, casts, and reads the outcome
 * off the monster or the influence objects. No frame loop runs, so influence time moves when a
 * test calls Pass. An ended influence stays on its bearer's list, marked finished, until the next
 * Pass sweeps it, so tests call Pass before counting what is left.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/skill/SkillHit.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/world/tests/MonsterFightWorld.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
// Influence time at the start of a test, in ms. A row cast here with the usual length is still
// borne at 14999 and gone at 15000.
constexpr std::uint32_t CLOCK = 10'000;
constexpr std::uint32_t LASTS = INFLUENCE_LASTS;
// A kind that has modes, for the tests where the current mode decides what an influence does.
constexpr std::uint32_t SHAMAN = 1006;

// Indexes of the test's own influence rows. The number after each is its status code, and a
// condition is the slot that GetConditionState reads, so a borne STUN shows as 1 in slot 3. The
// enum is unscoped so that its values pass directly as influence indexes.
enum : std::uint32_t
{
    ROOT = 901,           // 551: condition 0
    NO_PHYSICAL = 902,    // 568: condition 1
    NO_MAGIC = 903,       // 569: condition 2
    SILENCE = 904,        // 552: conditions 1 and 2
    STUN = 905,           // 554: condition 3
    SLEEP = 906,          // 555: condition 4
    MARK = 907,           // 584: no condition, nothing on a monster
    NO_STUNS = 908,       // 567: debuffs carrying 554 refused
    NO_GROUP_7 = 909,     // 566: influences of dispel group 7 refused
    GROUP_7 = 910,        // a mark of dispel group 7
    FRAGILE = 911,        // a mark that ends when its bearer is hit
    SLOW = 912,           // move speed -30 %
    GUARD = 913,          // guards 30 against either attribute, 5 times
    ABSORB_20 = 914,      // 20 % of maximum MP soaks either attribute
    ABSORB_30 = 915,      // 30 %, lasting longer
    ABSORB_PHYSICAL = 916, // 20 %, physical hits only
    FEAR = 917,            // 510: flees
    TAUNT = 918,           // 553: attacks the caster
};

// The value's meaning depends on the code: NO_STUNS carries the refused code 554 and NO_GROUP_7
// the refused group 7, while SLOW carries a percentage. GUARD needs both status entries, 577 for
// the amount and 578 for the count. FRAGILE differs from MARK by its die rule of 2, and GROUP_7 by
// its dispel group.
const std::string INFLUENCES =
    Influence(ROOT, 2, 551, 1) + Influence(NO_PHYSICAL, 2, 568, 1) + Influence(NO_MAGIC, 2, 569, 1) +
    Influence(SILENCE, 2, 552, 1) + Influence(STUN, 2, 554, 1) + Influence(SLEEP, 2, 555, 1) +
    Influence(MARK, 2, 584, 1) + Influence(NO_STUNS, 1, 567, 554) + Influence(NO_GROUP_7, 1, 566, 7) +
    Influence(GROUP_7, 2, 584, 1, 0, 0, 7) + Influence(FRAGILE, 2, 584, 1, 0, 0, 0, 2) +
    Influence(SLOW, 2, 220, -30) + Influence(GUARD, 1, 577, 30, 578, 5) + Influence(ABSORB_20, 1, 572, 20) +
    Influence(ABSORB_30, 1, 572, 30, 0, 0, 0, 0, LASTS + 1000) + Influence(ABSORB_PHYSICAL, 1, 570, 20) +
    Influence(FEAR, 2, 510, 1) + Influence(TAUNT, 2, 553, 1);

// The object manager hands out the monster and the player, and the fixture keeps plain pointers to
// them. A test that removes its monster must set the pointer to null, or TearDown would remove it
// a second time.
class MonsterInfluences : public MonsterFightWorld
{
protected:
    void SetUp() override
    {
        MonsterFightWorld::SetUp();
        // One plain attack in slot 0 is the monster's whole skill list, so a successful skill
        // selection can be checked against 0.
        LoadMonsterSkills(MonsterSkillRow(0, {}), INFLUENCES);
        record = MONSTERTABLE->GetMonsterScript(TEST_MONSTER);
        ASSERT_NE(record, nullptr);
        // Round maxima, written to the kind's record before a monster is spawned: 20 % of the mana
        // is then exactly 200.
        record->mMaxHP = 1000;
        record->mMaxMP = 1000;
        // Must come before the first cast, as an influence's end is counted from this time.
        skillManager.Influences().SetNow(CLOCK);
        // The player stands 100 units from where Spawn puts the monster. Its id 11 is what the
        // taunt test expects as forced target and what MPDamage is given as the attacker.
        player = AddPlayer(11, 12100.0f, 12000.0f);
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override
    {
        // Null when the test has already removed its monster, as the case loops that spawn one for
        // each case do.
        if (monster != nullptr)
        {
            // Leaves the grid first, then the object manager, the reverse of the order in Spawn.
            grid.RemoveMonster(monster);
            objects.RemoveMonster(monster->GetObjectId());
        }
        grid.RemovePlayer(player);
        objects.RemovePlayer(player->GetObjectId());
        MonsterFightWorld::TearDown();
    }

    // The shaman in a fight, in its first mode or (at 40 % health) its second.
    void ShamanInMode(std::int32_t mode)
    {
        // These changes go to the kind's record, so they must be made before Spawn creates the
        // monster from it.
        record = MONSTERTABLE->GetMonsterScript(SHAMAN);
        ASSERT_NE(record, nullptr);
        record->mMaxHP = 100;
        record->mEscapeRule = 0;
        Spawn(SHAMAN);
        // Damage entered as taken starts the fight, which brings the shaman into mode 0. It takes
        // nothing off the hit points, so the 60 dealt below still leaves 40 of 100.
        monster->AddTakeDamage(player->GetObjectKey(), 0, 300, eTAKEDAMAGE_HIT);
        if (mode == 1)
        {
            monster->HPDamage(player->GetObjectKey(), 60, nullptr, 0, 0);
            // The mode is chosen anew in this step, not by the damage itself, so it is called by
            // hand here.
            monster->Modes().ProcessMode(16, now);
        }
        // Outside a fight the current mode can be null, so this is checked before the mode's id is
        // read.
        ASSERT_NE(monster->Modes().GetCurrentMode(), nullptr);
        ASSERT_EQ(monster->Modes().GetCurrentMode()->mModeId, mode);
    }
    // A monster of the kind standing in the world.
    void Spawn(std::uint32_t kind = TEST_MONSTER)
    {
        monster = objects.AddMonster(1, kind, 0, 1, 0);
        ASSERT_NE(monster, nullptr);
        monster->SetPosition(12000.0f, 12000.0f);
        // The tests read a SetPath result of 0 as a stopped monster, so a free one has to be able
        // to find its way.
        monster->Movement().SetPathFinder(ai.GetPathFinder(1));
        // A base speed of 100 lets a percentage change be read directly: -30 % gives 70.
        monster->SetMoveSpeed(100, 1);
        ASSERT_TRUE(grid.AddMonster(monster));
    }
    // The player casts the influence on the monster.
    bool Cast(std::uint32_t influenceIdx)
    {
        // The result is false when the bearer refuses the influence, which the immunity tests rely
        // on.
        return skillManager.Influences().AddInfluence(player->GetObjectKey(), monster->GetObjectKey(), influenceIdx,
                                                      0, 1);
    }
    // The skill manager's pass at that time: expired and ended influences leave their bearer.
    void Pass(std::uint32_t at) { skillManager.Influences().Process(at); }
    // Counts finished influences too, as long as no Pass has swept them.
    std::size_t Borne() { return monster->GetInfluenceList()->Indexes().size(); }
    cInfluenceObject* Borne(std::size_t i)
    {
        // The list holds unique indexes, and the objects are found through the manager's map. The
        // position must be below Borne().
        return skillManager.Influences().Map().Find(monster->GetInfluenceList()->Indexes()[i]);
    }

    cSkillManager skillManager;
    cMonsterScript* record = nullptr;
    cMonster* monster = nullptr;
    cPlayer* player = nullptr;
};
} // namespace

TEST_F(MonsterInfluences, ConditionsStopAndSilenceTheMonsterUntilTheyExpire)
{
    Spawn();
    struct Case
    {
        std::uint32_t influence;
        bool stopped;
        // Blocked: a physical and a magic attack of type 2, a basic attack of type 0.
        bool physical, magic, basic;
    };
    const Case cases[] = {
        {ROOT, true, false, false, false},     {NO_PHYSICAL, false, true, false, false},
        {NO_MAGIC, false, false, true, false}, {SILENCE, false, true, true, false},
        {STUN, true, true, true, true},        {SLEEP, true, true, true, true},
        {MARK, false, false, false, false},
    };
    // Each case starts at the moment the one before it expired: 10000, 15000 and so on up to 40000
    // for the seventh, so no two influences overlap.
    std::uint32_t at = CLOCK;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.influence);
        skillManager.Influences().SetNow(at);
        ASSERT_TRUE(Cast(c.influence));
        ASSERT_EQ(Borne(), 1u);
        EXPECT_EQ(monster->IsStopped(), c.stopped);
        // A path result of 0 means that no movement was started.
        EXPECT_EQ(monster->Movement().SetPath(12500.0f, 12500.0f) == 0, c.stopped);
        // The cases that do not stop the monster have just set it walking; this halts it again
        // before the remaining checks.
        monster->Movement().StopMove(0);
        // The first argument is the attribute, 1 physical or 2 magic, the second the attack type.
        // Silence blocks type 2 of both attributes yet leaves the basic attack free, while a stun
        // blocks that as well.
        EXPECT_EQ(monster->IsSkillBlocked(1, 2), c.physical);
        EXPECT_EQ(monster->IsSkillBlocked(2, 2), c.magic);
        EXPECT_EQ(monster->IsSkillBlocked(1, 0), c.basic);

        // Checks the border from both sides: one millisecond before its end the influence holds,
        // at the end itself it is gone together with its conditions.
        Pass(at + LASTS - 1);
        EXPECT_EQ(Borne(), 1u);
        Pass(at + LASTS);
        EXPECT_EQ(Borne(), 0u);
        EXPECT_FALSE(monster->IsStopped());
        EXPECT_FALSE(monster->IsSkillBlocked(1, 2));
        EXPECT_FALSE(monster->IsSkillBlocked(2, 2));
        EXPECT_FALSE(monster->IsSkillBlocked(1, 0));
        at += LASTS;
    }
}

TEST_F(MonsterInfluences, AStunnedMonsterNeitherMovesNorAttacksUntilTheStunEnds)
{
    Spawn();
    // Threat gives the monster a target, so that the stun is what keeps it from choosing a skill.
    monster->AddTakeDamage(player->GetObjectKey(), 0, 100, eTAKEDAMAGE_THREAT);
    ASSERT_TRUE(Cast(STUN));
    EXPECT_EQ(monster->GetConditionState(3), 1u);
    EXPECT_EQ(monster->Movement().SetPath(12500.0f, 12500.0f), 0u);
    randoms = {0};
    // eMONSTERATTACK_MAX is the answer for no usable skill.
    EXPECT_EQ(monster->Combat().SelectSkill(), eMONSTERATTACK_MAX);
    monster->DeleteAllInfluence(0);
    // Far short of the 5000 ms the stun would last, so its disappearance comes from the deletion
    // and not from expiry.
    Pass(CLOCK + 1);
    EXPECT_EQ(Borne(), 0u);
    EXPECT_EQ(monster->GetConditionState(3), 0u);
    // The draw is supplied again for the second selection, which now yields slot 0.
    randoms = {0};
    EXPECT_EQ(monster->Combat().SelectSkill(), 0u);
}

TEST_F(MonsterInfluences, AnImmuneMonsterRefusesTheInfluence)
{
    struct Case
    {
        const char* name;
        std::uint32_t given; // borne first; 0: none
        std::uint32_t tried;
        bool borne;
    };
    const Case cases[] = {
        {"no immunity", 0, STUN, true},
        {"stuns refused", NO_STUNS, STUN, false},
        {"other debuffs kept", NO_STUNS, ROOT, true},
        {"group refused", NO_GROUP_7, GROUP_7, false},
        {"other groups kept", NO_GROUP_7, MARK, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Spawn();
        if (c.given != 0)
        {
            // The immunity has to be borne before the other influence is tried; the opposite order
            // is the next test's subject.
            ASSERT_TRUE(Cast(c.given));
        }
        // Includes the immunity itself, so a refused cast leaves the count at 1 and an accepted
        // one makes it 2. Without an immunity it goes from 0 to 1.
        const std::size_t before = Borne();
        EXPECT_EQ(Cast(c.tried), c.borne);
        EXPECT_EQ(Borne(), before + (c.borne ? 1 : 0));
        monster->DeleteAllInfluence(1);
        // Sweeps the ended influences while their bearer still exists; only then is the monster
        // removed.
        Pass(CLOCK);
        grid.RemoveMonster(monster);
        objects.RemoveMonster(monster->GetObjectId());
        monster = nullptr;
    }
}

TEST_F(MonsterInfluences, AnImmunityEndsTheInfluencesItRefusesAndGoesWithItsInfluence)
{
    Spawn();
    ASSERT_TRUE(Cast(STUN));
    ASSERT_TRUE(Cast(NO_STUNS));
    // The stun was borne first, and the immunity ends it. This pass takes it off the list, leaving
    // the immunity alone.
    Pass(CLOCK + 1);
    ASSERT_EQ(Borne(), 1u);
    EXPECT_EQ(Borne(0)->GetInfluenceIdx(), NO_STUNS);
    EXPECT_FALSE(monster->IsStopped());
    // Asks by influence kind, 2 for a debuff, and status code. The answer turns false once the
    // immunity expires, and a stun lands again.
    EXPECT_TRUE(monster->IsImmuneByKind(2, 554));
    Pass(CLOCK + LASTS);
    EXPECT_FALSE(monster->IsImmuneByKind(2, 554));
    EXPECT_TRUE(Cast(STUN));
}

TEST_F(MonsterInfluences, AModesGeneralImmunityRefusesCrowdControlOnly)
{
    ShamanInMode(1); // immune 0 among its records
    EXPECT_FALSE(Cast(ROOT)); // 551
    EXPECT_FALSE(Cast(STUN)); // 554
    // The taunt is a debuff like the other two, but its code 553 is not covered by the general
    // immunity.
    EXPECT_TRUE(Cast(TAUNT)); // 553
}

TEST_F(MonsterInfluences, FearMakesAMonsterInAModeFleeUnlessTheModeIsImmune)
{
    struct Case
    {
        const char* name;
        std::int32_t mode; // -1: a monster without modes
        bool flees;
    };
    const Case cases[] = {{"no modes", -1, false}, {"first mode", 0, true}, {"general immunity", 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.mode < 0)
            Spawn();
        else
            ShamanInMode(c.mode);
        // The result is not checked, since the cases are told apart by the action the monster ends
        // up in.
        Cast(FEAR);
        // Compares with the monster's own escape action object. Without modes the monster keeps
        // its action although fear was cast on it.
        EXPECT_EQ(monster->GetCurrentAction() == monster->GetAction(eMONSTER_ACTION_ESCAPE), c.flees);
        grid.RemoveMonster(monster);
        objects.RemoveMonster(monster->GetObjectId());
        monster = nullptr;
    }
}

TEST_F(MonsterInfluences, ATauntForcesTheTargetUntilItEnds)
{
    Spawn();
    ASSERT_TRUE(Cast(TAUNT));
    EXPECT_EQ(monster->Targets().GetForcedTarget(), 11u);
    // The target remembers which influence forces it, by unique index, so that the end of that
    // influence can release it.
    EXPECT_EQ(monster->Targets().GetForcingInfluence(), monster->GetInfluenceList()->Indexes()[0]);
    Pass(CLOCK + LASTS);
    EXPECT_EQ(monster->Targets().GetForcedTarget(), 0u);
}

TEST_F(MonsterInfluences, MPAbsorbersSoakHitsAboveTheirLine)
{
    Spawn();
    monster->MPUse(100, 0); // MP 900 of 1000
    struct Case
    {
        const char* name;
        // Cast in this order, which is also the order in which they soak.
        std::vector<std::uint32_t> absorbers;
        std::uint32_t attribute, amount, mode;
        std::uint32_t left;
        std::vector<bool> ended;
    };
    // An absorber's line is the maximum less its share: 800 for 20 %, 700 for 30 %. From 900 a hit
    // of 150 gives the first 100 and ends it; the second starts at 800, takes the other 50 down to
    // 750 and lives on. Mode 0 checks mana being spent: the amount comes back whole, and the
    // absorber ends if the line is reached, as with 100 but not with 99.
    const Case cases[] = {
        {"soaked whole", {ABSORB_20}, 1, 50, 1, 0, {false}},
        {"down to the line", {ABSORB_20}, 2, 150, 1, 50, {true}},
        {"the next starts from the line", {ABSORB_20, ABSORB_30}, 1, 150, 1, 0, {true, false}},
        {"another attribute", {ABSORB_PHYSICAL}, 2, 50, 1, 50, {false}},
        {"MP spent to the line", {ABSORB_20}, 1, 100, 0, 100, {true}},
        {"MP spent above it", {ABSORB_20}, 1, 99, 0, 99, {false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const std::uint32_t absorber : c.absorbers)
            ASSERT_TRUE(Cast(absorber));
        EXPECT_EQ(monster->AbsorbDamageByMP(c.attribute, c.amount, c.mode), c.left);
        // The call works out the soaking without taking the mana, so the following cases start
        // from 900 again.
        EXPECT_EQ(monster->GetMP(), 900u);
        ASSERT_EQ(Borne(), c.ended.size());
        // The positions match the cast order, because finished absorbers are still on the list
        // before the pass.
        for (std::size_t i = 0; i < c.ended.size(); ++i)
            EXPECT_EQ(Borne(i)->IsFinished(), c.ended[i]) << i;
        monster->DeleteAllInfluence(1);
        Pass(CLOCK);
        ASSERT_EQ(Borne(), 0u);
    }
}

TEST_F(MonsterInfluences, AGuardSoaksHitsUntilItsValueIsSpent)
{
    Spawn();
    struct Case
    {
        std::uint32_t hit, left;
        bool ended;
    };
    // Against a guard of 30: a hit of 100 leaves 70 and spends it, a hit of 30 leaves nothing and
    // spends it exactly, a hit of 20 leaves 10 in the guard, which stays.
    const Case cases[] = {{100, 70, true}, {30, 0, true}, {20, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hit);
        ASSERT_TRUE(Cast(GUARD));
        EXPECT_EQ(monster->AbsorbDamageByGuard(1, c.hit), c.left);
        EXPECT_EQ(Borne(0)->IsFinished(), c.ended);
        monster->DeleteAllInfluence(1);
        Pass(CLOCK);
    }
    EXPECT_EQ(monster->AbsorbDamageByGuard(1, 100), 100u); // no guard left
}

TEST_F(MonsterInfluences, AHitBreaksWhatEndsOnDamage)
{
    Spawn();
    struct Case
    {
        const char* name;
        std::uint32_t influence;
        bool hitPoints; // a hit on HP, else on MP
        bool ends;
    };
    // FRAGILE ends on either sort of hit through its die rule. The stun has no such rule in its
    // row, yet damage to hit points breaks it and damage to mana does not. A root outlasts the
    // hit.
    const Case cases[] = {
        {"fragile, HP", FRAGILE, true, true}, {"fragile, MP", FRAGILE, false, true},
        {"stun, HP", STUN, true, true},       {"stun, MP", STUN, false, false},
        {"root, HP", ROOT, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Cast(c.influence));
        if (c.hitPoints)
            monster->HPDamage(player->GetObjectKey(), 10, nullptr, 0, 0);
        else
            monster->MPDamage(eOBJECTTYPE_PLAYER, 11, 10, 0);
        Pass(CLOCK + 1);
        EXPECT_EQ(Borne(), c.ends ? 0u : 1u);
        // Clears what survived the hit, so that the next case counts from an empty list.
        monster->DeleteAllInfluence(1);
        Pass(CLOCK + 1);
    }
}

TEST_F(MonsterInfluences, ASlowLowersTheSpeedUntilItEnds)
{
    Spawn();
    ASSERT_EQ(monster->GetMoveSpeed(), 100u);
    ASSERT_TRUE(Cast(SLOW));
    EXPECT_EQ(monster->GetMoveSpeed(), 70u);
    Pass(CLOCK + LASTS);
    EXPECT_EQ(monster->GetMoveSpeed(), 100u);
}

// A skill's hit meets its target's guards and mana absorbers, a monster's or a player's, as the damage paths hand
// them over: a guard takes its value off the hit, an absorber turns what it holds onto mana.
TEST_F(MonsterInfluences, ASkillHitIsSoakedByItsTargetsGuardsAndManaAbsorbers)
{
    Spawn();
    // MP 900 of 1000 on both: a 20 % absorber holds the 100 above its line.
    monster->MPUse(100, 0);
    // The player gets the monster's figures, so the same expected numbers hold for both targets.
    player->Vitals().SetMaxMP(1000);
    player->Vitals().SetMP(900);
    struct Case
    {
        const char* name;
        bool onPlayer;
        std::uint32_t influence;
        std::uint32_t attribute, hit;
        std::uint32_t shown;
        std::uint8_t result; // 1 on hit points, 3 on mana
        std::int32_t hp, mp;
        bool ended;
    };
    // A guard lowers the number shown, an absorber does not: 100 against the guard shows 70, while
    // 150 against the absorber shows 150, split into 100 mana and 50 hit points. The result is 3
    // when the whole hit goes onto mana, and 1 otherwise, even when a guard leaves 0.
    const Case cases[] = {
        {"a guard of 30 takes 30 of a hit of 100", false, GUARD, 1, 100, 70, 1, 70, 0, true},
        {"a guard of 30 takes a hit of 20 whole", false, GUARD, 2, 20, 0, 1, 0, 0, false},
        {"an absorber turns a hit onto mana", false, ABSORB_20, 1, 50, 50, 3, 0, 50, false},
        {"an absorber holds only down to its line", false, ABSORB_20, 2, 150, 150, 1, 50, 100, true},
        {"an absorber of physical hits lets a magic one by", false, ABSORB_PHYSICAL, 2, 50, 50, 1, 50, 0, false},
        {"no guard, no absorber", false, MARK, 1, 50, 50, 1, 50, 0, false},
        {"a player's guard takes 30 of a hit of 100", true, GUARD, 1, 100, 70, 1, 70, 0, true},
        {"a player's guard takes a hit of 20 whole", true, GUARD, 2, 20, 0, 1, 0, 0, false},
        {"a player's absorber turns a hit onto mana", true, ABSORB_20, 1, 50, 50, 3, 0, 50, false},
        {"a player's absorber holds only down to its line", true, ABSORB_20, 2, 150, 150, 1, 50, 100, true},
        {"a player's absorber of physical hits lets a magic one by", true, ABSORB_PHYSICAL, 2, 50, 50, 1, 50, 0,
         false},
        {"a player with no guard, no absorber", true, MARK, 1, 50, 50, 1, 50, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cast gives both branches a common base type, which the conditional needs to yield a
        // reference.
        cBaseObject& target = c.onPlayer ? static_cast<cBaseObject&>(*player) : *monster;
        ASSERT_TRUE(skillManager.Influences().AddInfluence(player->GetObjectKey(), target.GetObjectKey(),
                                                           c.influence, 0, 1));
        // Copied before the hit, so the influence can be looked up by its index afterwards.
        const std::vector<std::uint32_t> borne = target.GetInfluenceList()->Indexes();
        ASSERT_EQ(borne.size(), 1u);
        SkillHitRoll roll;
        roll.landed = true;
        roll.base = c.hit;
        const SkillHitResult result =
            ComputeSkillHit(roll, {}, GuardOf(target, c.attribute), SplitOf(target, c.attribute, true));
        EXPECT_EQ(result.shown, c.shown);
        // The unary plus widens the byte to an int, so a failure prints a number and not a
        // character.
        EXPECT_EQ(+result.detail.result, +c.result);
        EXPECT_EQ(result.detail.hp, c.hp);
        EXPECT_EQ(result.detail.mp, c.mp);
        EXPECT_EQ(target.GetMP(), 900u) << "the mana is the application's to take";
        // No pass has run since the hit, so a spent influence can still be found.
        const cInfluenceObject* influence = skillManager.Influences().Map().Find(borne[0]);
        ASSERT_NE(influence, nullptr);
        EXPECT_EQ(influence->IsFinished(), c.ended);
        target.DeleteAllInfluence(1);
        Pass(CLOCK);
        ASSERT_TRUE(target.GetInfluenceList()->Indexes().empty());
    }
}

// The shaman's second mode lays its battle cry on itself as a switch of the mode, shown to the player in sight; taken
// again, the new one takes the old one's place, the old one's end told first; the fight over, the mode ends and the
// aura with it. The new one may draw the index the old one gave back while the old one's removal is still queued:
// it is told and kept by that index, so the notices, not the index, tell the two apart.
TEST_F(MonsterInfluences, AModesAuraIsLaidAtItsSwitchShownToThoseInSightAndEndsWithTheMode)
{
    // An influence index from the sample tables. It has nothing to do with the player's id, which
    // is also 11.
    constexpr std::uint32_t BATTLE_CRY = 11;
    // Skips finished ones, as a replaced aura may still be on the list.
    const auto auras = [this] {
        std::vector<const cInfluenceObject*> found;
        for (const std::uint32_t unique : monster->GetInfluenceList()->Indexes())
            if (const cInfluenceObject* influence = skillManager.Influences().Map().Find(unique);
                influence != nullptr && !influence->IsFinished() && influence->GetInfluenceIdx() == BATTLE_CRY)
                found.push_back(influence);
        return found;
    };
    // The battle cry's notices to the player since the last look, in order: its adds and the ends of those.
    using Notice = std::pair<std::uint8_t, std::uint32_t>;
    cSendRecorder sends;
    // An end notice carries just the unique index, so ends are matched against the adds seen so
    // far. The list is kept across calls: an aura is usually added in one look and ended in a
    // later one.
    std::vector<std::uint32_t> told;
    const auto notices = [&] {
        std::vector<Notice> seen;
        for (const SentMessage& message : sends.sent)
        {
            if (message.key != player->GetConnectionKey())
                continue;
            // Read both ways first; the size, category and protocol checked below decide which
            // reading counts.
            const auto add = SentRecord<MsgInfluenceApply>(message.payload);
            const auto end = SentRecord<MsgInfluenceUnique>(message.payload);
            const std::uint32_t ended = end.uniqueIdx;
            // Bearer and caster are both the monster and the skill is 0, which marks an aura laid
            // by the mode rather than by a skill.
            if (message.payload.size() == sizeof(add) && add.head.category == NM_SKILL &&
                add.head.protocol == NM_SKILL_INFLUENCE_ADD && add.entry.bearer == monster->GetObjectKey() &&
                add.entry.caster == monster->GetObjectKey() && add.entry.influenceIdx == BATTLE_CRY &&
                add.entry.skillIdx == 0)
            {
                told.push_back(add.entry.uniqueIdx);
                seen.emplace_back(NM_SKILL_INFLUENCE_ADD, add.entry.uniqueIdx);
            }
            else if (message.payload.size() == sizeof(end) && end.head.category == NM_SKILL &&
                     end.head.protocol == NM_SKILL_INFLUENCE_END &&
                     std::find(told.begin(), told.end(), ended) != told.end())
                seen.emplace_back(NM_SKILL_INFLUENCE_END, ended);
        }
        sends.sent.clear();
        return seen;
    };
    ShamanInMode(0);
    EXPECT_TRUE(auras().empty());

    monster->HPDamage(player->GetObjectKey(), 60, nullptr, 0, 0);
    monster->Modes().ProcessMode(16, now);
    ASSERT_EQ(monster->Modes().GetCurrentMode()->mModeId, 1);
    Pass(CLOCK);
    ASSERT_EQ(auras().size(), 1u);
    const std::uint32_t first = auras()[0]->GetUniqueIdx();
    EXPECT_EQ(auras()[0]->GetInfluenceKind(), eINFMODE_SWITCH);
    EXPECT_EQ(auras()[0]->GetAttacker(), monster->GetObjectKey());
    EXPECT_EQ(notices(), (std::vector<Notice>{{NM_SKILL_INFLUENCE_ADD, first}}));

    // The monster is already in mode 1; entering it again lays the aura anew.
    monster->Modes().ChangeCurrentMode(1);
    Pass(CLOCK);
    ASSERT_EQ(auras().size(), 1u);
    const std::uint32_t again = auras()[0]->GetUniqueIdx();
    EXPECT_EQ(notices(),
              (std::vector<Notice>{{NM_SKILL_INFLUENCE_END, first}, {NM_SKILL_INFLUENCE_ADD, again}}));

    // -1 leaves the monster without a mode, as at the end of a fight.
    monster->Modes().ChangeCurrentMode(-1);
    Pass(CLOCK);
    EXPECT_TRUE(auras().empty());
    EXPECT_EQ(notices(), (std::vector<Notice>{{NM_SKILL_INFLUENCE_END, again}}));
}

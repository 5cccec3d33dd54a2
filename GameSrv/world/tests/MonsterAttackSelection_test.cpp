/*
 * Checks how a monster settles on its next attack and target: the weighted draw, the rules that
 * take an attack out of it, forced and mode-chosen attacks, and the conditions that forbid
 * attacking. Most cases call Fight first, which loads the attack rows, places the monster and
 * gives player 11 the threat that makes him its target. Select then feeds one fixed random number
 * to SelectSkill, so the outcome can be worked out by hand. Cases that loop over different rows or
 * targets end each pass with Leave, because they use the same monster and player numbers again.
 */
#include "GameSrv/world/tests/MonsterFightWorld.h"

namespace
{
class MonsterAttackSelection : public MonsterFightWorld
{
protected:
    void SetUp() override
    {
        MonsterFightWorld::SetUp();
        record = MONSTERTABLE->GetMonsterScript(TEST_MONSTER);
        ASSERT_NE(record, nullptr);
        // With a maximum of 100, damage taken reads as percent lost: 60 taken leaves 40 %.
        record->mMaxHP = 100;
    }
    void TearDown() override
    {
        // The players and the monster must leave while the base fixture's grid and objects are
        // still in place.
        Leave();
        MonsterFightWorld::TearDown();
    }
    // Ends a case: the players and the monster leave the world.
    void Leave()
    {
        for (cPlayer* player : players)
        {
            grid.RemovePlayer(player);
            objects.RemovePlayer(player->GetObjectId());
        }
        // Emptied so that the Leave in TearDown finds no player left after a case that has already
        // called it.
        players.clear();
        RemovePlaced();
    }

    // The sample monster with the attacks, standing at the origin point; a player 100 units away is its target.
    void Fight(const std::string& rows)
    {
        LoadMonsterSkills(rows);
        Place(monsters[0], 1, 12000.0f, 12000.0f);
        Join(11, 12100.0f, 12000.0f, 100);
    }
    // The player brings threat but no damage, so the monster keeps its full hit points until a
    // case takes some.
    cPlayer* Join(std::uint32_t id, float x, float y, std::uint32_t threat)
    {
        cPlayer* player = AddPlayer(id, x, y);
        EXPECT_NE(player, nullptr);
        players.push_back(player);
        m().AddTakeDamage({eOBJECTTYPE_PLAYER, id}, 0, threat, eTAKEDAMAGE_THREAT);
        return player;
    }
    std::uint32_t Select(int draw)
    {
        randoms = {draw};
        return m().Combat().SelectSkill();
    }

    cMonster& m() { return monsters[0]; }
    cMonsterScript* record = nullptr;
    std::vector<cPlayer*> players;
};

// Damage 20 a second, weight 10, reach 100: 30 against a target 100 units away.
const std::string STRONG = MonsterSkillRow(0, {{4, "20"}, {5, "20"}, {17, "10"}});
// Damage 5 a second, weight 5: 10.
const std::string WEAK = MonsterSkillRow(1, {{4, "5"}, {5, "5"}, {17, "5"}});
} // namespace

TEST_F(MonsterAttackSelection, TheDrawPicksByWeightInAttackOrder)
{
    Fight(STRONG + WEAK);
    // The weights 30 and 10 add up to 40. Draw 29 gives r = 30, the last number of attack 0; draw
    // 30 gives 31, the first of attack 1; draw 40 wraps round to r = 1.
    const std::pair<int, std::uint32_t> cases[] = {{0, 0}, {29, 0}, {30, 1}, {39, 1}, {40, 0}};
    for (const auto& [draw, expected] : cases)
    {
        EXPECT_EQ(Select(draw), expected) << draw; // r = draw mod 40 + 1
        EXPECT_EQ(m().Combat().GetCurrentAttackType(), expected);
    }
}

TEST_F(MonsterAttackSelection, WeightFavoursDamagePerSecondAndAFittingReach)
{
    // Attack 0 deals 50 on average every 2000 ms, so 25 a second. From 300 units away its reach of
    // 100 is off by 200, and a tenth of that, 20, is taken off before the weight 5 is added.
    Fight(MonsterSkillRow(0, {{4, "40"}, {5, "60"}, {12, "2000"}, {14, "100"}}) +
          MonsterSkillRow(1, {{12, "0"}}));
    cPlayer* near = players[0];
    near->SetPosition(12300.0f, 12000.0f);
    EXPECT_EQ(m().Combat().CalcSkillWeight(near, 0, 5), 10u); // 25 - 20 + 5
    near->SetPosition(13000.0f, 12000.0f);
    EXPECT_EQ(m().Combat().CalcSkillWeight(near, 0, 5), 0u); // 25 - 90 + 5 < 0
    EXPECT_EQ(m().Combat().CalcSkillWeight(near, 1, 5), 0u); // no cycle time
    // A missing target and an attack without a row weigh 0 as well.
    EXPECT_EQ(m().Combat().CalcSkillWeight(nullptr, 0, 5), 0u);
    EXPECT_EQ(m().Combat().CalcSkillWeight(near, 4, 5), 0u);
}

TEST_F(MonsterAttackSelection, AttacksThatMayNotBeUsedAreLeftOutOfTheDraw)
{
    struct Case
    {
        const char* name;
        std::string rows;
        std::uint32_t hpTaken;
        std::uint32_t expected;
    };
    // The hit point rules are strict: exactly 40 % or 80 % still bars the attack. In the last case
    // the target is nearer than the reach, 100 units against 1000, and that misfit bars the attack
    // too.
    const Case cases[] = {
        {"below 40 % rule at 40 %", MonsterSkillRow(0, {{10, "1"}}), 60, eMONSTERATTACK_MAX},
        {"below 40 % rule at 39 %", MonsterSkillRow(0, {{10, "1"}}), 61, 0},
        {"below 80 % rule at 80 %", MonsterSkillRow(0, {{10, "2"}}), 20, eMONSTERATTACK_MAX},
        {"below 80 % rule at 79 %", MonsterSkillRow(0, {{10, "2"}}), 21, 0},
        {"more mana than the monster has", MonsterSkillRow(0, {{11, "1"}}), 0, eMONSTERATTACK_MAX},
        {"weight 0", MonsterSkillRow(0, {{17, "0"}}), 0, eMONSTERATTACK_MAX},
        {"out of reach", MonsterSkillRow(0, {{14, "1000"}}), 0, eMONSTERATTACK_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fight(c.rows);
        if (c.hpTaken != 0)
            m().HPDamage({eOBJECTTYPE_PLAYER, 11}, c.hpTaken, nullptr, 0, 0);
        EXPECT_EQ(Select(0), c.expected);
        Leave();
    }
}

TEST_F(MonsterAttackSelection, AnAttackCoolingDownIsNotDrawnUntilItIsReady)
{
    Fight(STRONG + MonsterSkillRow(1, {{4, "5"}, {5, "5"}, {17, "5"}, {9, "3000"}}));
    m().Combat().SetCoolTime(1);
    // With both attacks in the draw, 39 would give r = 40 and pick attack 1. While that one cools
    // down only the weight 30 is left, and r = 39 mod 30 + 1 = 10 falls to attack 0.
    EXPECT_EQ(Select(39), 0u);
    now += 3000;
    // The cool time is over at exactly 3000 ms, not one step later.
    EXPECT_EQ(Select(39), 1u);
}

TEST_F(MonsterAttackSelection, ForcedAndModeChosenAttacksComeFirstAndAreUsedOnce)
{
    Fight(STRONG + WEAK);
    // Draw 0 would pick attack 0 by weight, so getting 1 shows that the draw is passed over.
    m().Combat().SetModeChosenAttack(1);
    EXPECT_EQ(Select(0), 1u);
    // A forced attack goes before the mode-chosen one, which stays set behind it.
    m().Combat().SetForcedNextAttack(0);
    EXPECT_EQ(m().Combat().GetAttackType(), 0u);
    EXPECT_EQ(Select(39), 0u);
    // ClearUsedAttack goes by the attack just used: the forced attack 0 is cleared, while the
    // mode-chosen attack 1 was not used and is next in turn.
    m().Combat().SetCurrentAttackType(0);
    m().Combat().ClearUsedAttack();
    EXPECT_EQ(m().Combat().GetForcedNextAttack(), eMONSTERATTACK_MAX);
    EXPECT_EQ(m().Combat().GetModeChosenAttack(), 1u);
    EXPECT_EQ(m().Combat().GetAttackType(), 1u);
}

TEST_F(MonsterAttackSelection, ATrialMonsterAlwaysUsesItsFirstAttack)
{
    LoadMonsterSkills(STRONG + WEAK);
    ASSERT_TRUE(monsters[1].Init(2, TEST_MONSTER, 0, 1, 0));
    monsters[1].InitSummoned(nullptr, 1, 12000.0f, 12000.0f, 0, 0, 0, 0, 1);
    // Place is not called here, so the monster is listed by hand for RemovePlaced.
    mPlaced.push_back(&monsters[1]);
    cPlayer* player = AddPlayer(11, 12100.0f, 12000.0f);
    players.push_back(player);
    monsters[1].AddTakeDamage({eOBJECTTYPE_PLAYER, 11}, 0, 100, eTAKEDAMAGE_THREAT);
    // By weight, draw 39 would pick attack 1.
    randoms = {39};
    EXPECT_EQ(monsters[1].Combat().SelectSkill(), 0u);
}

TEST_F(MonsterAttackSelection, WithoutALiveTargetThereIsNoAttack)
{
    Fight(STRONG);
    // Only the target is dropped; player 11 still stands 100 units away, and SelectSkill does not
    // pick him again by itself.
    m().SetTarget(0, 0);
    EXPECT_EQ(Select(0), eMONSTERATTACK_MAX);
    EXPECT_EQ(m().Combat().GetCurrentAttackType(), eMONSTERATTACK_MAX);
}

TEST_F(MonsterAttackSelection, TargetModesRetargetAmongTheAttackers)
{
    struct Case
    {
        // By threat the attackers stand in the order 12, 13, 11, and modes 11, 21 and 22 land on
        // the first, second and third of them.
        std::uint32_t mode;
        // A range of 0 sets no limit: player 12 is chosen from 400 units away.
        std::uint32_t aggroRange;
        // With nobody in range, mode 11 still attacks the old target, while mode 12 gives up the
        // attack.
        std::uint32_t expectedAttack;
        std::uint32_t expectedTarget; // 0: the monster itself
    };
    // Attackers 11 (threat 50, 100 away), 12 (threat 90, 400 away), 13 (threat 70, 200 away).
    const Case cases[] = {
        {1, 0, 0, 0},
        {11, 0, 0, 12},
        {11, 50, 0, 11}, // nobody in range: the target stays
        {12, 50, eMONSTERATTACK_MAX, 11},
        {21, 0, 0, 13},
        {22, 0, 0, 11},
        {23, 0, 0, 11},
        {21, 300, 0, 11}, // only 11 and 13 in range: the second is 11
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " range " << c.aggroRange);
        LoadMonsterSkills(MonsterSkillRow(0, {{23, std::to_string(c.mode)}}));
        Place(monsters[0], 1, 12000.0f, 12000.0f);
        // Written on the script record, which outlives the pass, so each case sets it, 0 included.
        record->mAggroRange = c.aggroRange;
        Join(11, 12100.0f, 12000.0f, 50);
        Join(12, 12400.0f, 12000.0f, 90);
        Join(13, 12200.0f, 12000.0f, 70);
        // Threat alone already gives the monster a target, so the starting target is set after the
        // last join.
        m().SetTarget(eOBJECTTYPE_PLAYER, 11);
        EXPECT_EQ(m().Combat().SelectSkillTarget(TEST_MONSTER, 0), c.expectedAttack);
        const ObjectKey target = *m().GetTargetKey();
        if (c.expectedTarget == 0)
            EXPECT_EQ(target, m().GetObjectKey());
        else
            EXPECT_EQ(target, (ObjectKey{eOBJECTTYPE_PLAYER, c.expectedTarget}));
        Leave();
    }
}

TEST_F(MonsterAttackSelection, ConditionsStopMovementAndForbidAttacksByKind)
{
    Fight(STRONG);
    struct Case
    {
        std::uint32_t condition; // CONDITION_COUNT: none
        bool stopped;
        // Blocked: physical attack 2, magic attack 2, physical basic attack 0, magic basic attack 1.
        bool physical, magic, basic0, basic1;
    };
    const Case cases[] = {
        {CONDITION_COUNT, false, false, false, false, false},
        {0, true, false, false, false, false},
        {1, false, true, false, false, false},
        {2, false, false, true, false, false},
        {3, true, true, true, true, true},
        {4, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "condition " << c.condition);
        std::uint32_t values[CONDITION_COUNT] = {};
        // The first case carries CONDITION_COUNT, one past the end of the array, and must not
        // write to it.
        if (c.condition < CONDITION_COUNT)
            values[c.condition] = 1;
        // The call replaces the whole set, so the condition of the case before is gone without a
        // reset.
        m().SetConditionState(values);
        EXPECT_EQ(m().GetConditionState(c.condition), c.condition < CONDITION_COUNT ? 1u : 0u);
        EXPECT_EQ(m().IsStopped(), c.stopped);
        // The first argument is the kind, 1 physical and 2 magic, the second the attack.
        // Conditions 1 and 2 block their kind but spare the basic attacks 0 and 1.
        EXPECT_EQ(m().IsSkillBlocked(1, 2), c.physical);
        EXPECT_EQ(m().IsSkillBlocked(2, 2), c.magic);
        EXPECT_EQ(m().IsSkillBlocked(1, 0), c.basic0);
        EXPECT_EQ(m().IsSkillBlocked(2, 1), c.basic1);
    }
}

TEST_F(MonsterAttackSelection, AStunnedMonsterNeitherMovesNorAttacks)
{
    Fight(STRONG);
    std::uint32_t values[CONDITION_COUNT] = {};
    values[3] = 1;
    m().SetConditionState(values);
    // SetPath returns 0 when the monster may not move.
    EXPECT_EQ(m().Movement().SetPath(12500.0f, 12500.0f), 0u);
    EXPECT_EQ(Select(0), eMONSTERATTACK_MAX);
    EXPECT_EQ(m().Combat().GetCurrentAttackType(), eMONSTERATTACK_MAX);
    // The same draw works again once the condition is lifted, so nothing else held the attack
    // back.
    values[3] = 0;
    m().SetConditionState(values);
    EXPECT_EQ(Select(0), 0u);
}

/*
 * Checks how a monster ranks its attackers by threat and how that ranking picks its target. The
 * fixture puts one monster at (12000, 12000) and players 11 and 12 each 100 units away, one along
 * each axis. Tests feed in hits, heals, deaths and departures, then read both sides of the link:
 * the monster's records through Targets() and the player's list of monsters and load through
 * Threats(). GetThreat answers -1 where there is no record, which differs from a record whose
 * threat is 0.
 */
#include <algorithm>
#include <map>
#include <random>

#include "GameSrv/world/tests/MonsterTestWorld.h"

namespace
{
class MonsterThreat : public MonsterWorld
{
protected:
    void SetUp() override
    {
        MonsterWorld::SetUp();
        Place(monsters[0], 1, 12000.0f, 12000.0f);
        a = AddPlayer(11, 12100.0f, 12000.0f);
        b = AddPlayer(12, 12000.0f, 12100.0f);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
    }
    void TearDown() override
    {
        // The players leave the grid before the base class releases the object manager that
        // created them. In the test where a player leaves the world, a is already out of the grid
        // when this runs.
        grid.RemovePlayer(a);
        grid.RemovePlayer(b);
        MonsterWorld::TearDown();
    }

    cMonster& m() { return monsters[0]; }
    cPlayer* a = nullptr;
    cPlayer* b = nullptr;
};

// These ids must match the ones given to AddPlayer in SetUp, since the records are looked up by
// them.
constexpr ObjectKey A{eOBJECTTYPE_PLAYER, 11};
constexpr ObjectKey B{eOBJECTTYPE_PLAYER, 12};
} // namespace

TEST_F(MonsterThreat, AHitAddsDamageAndThreatWithTheAttackersBonus)
{
    gThreatBonus[11] = {10.0f, 50.0f};
    // The threat argument is 0, so the whole 160 comes from the damage and the bonus: 10 flat, the
    // 100 itself, and 50 % of it.
    m().AddTakeDamage(A, 100, 0, eTAKEDAMAGE_HIT);
    EXPECT_EQ(m().Targets().GetTakeDamage(11), 100u);
    EXPECT_EQ(m().Targets().GetThreat(11), 160); // 10 + 100 + 50
    EXPECT_EQ(m().Targets().GetFirstAttacker(), 11u);
    EXPECT_EQ(m().GetTargetKey()->id, 11u);
    EXPECT_TRUE(m().IsInCombat());
    EXPECT_EQ(m().GetCurrentAction()->GetType(), static_cast<std::uint32_t>(eMONSTER_ACTION_ATTACK));
    // One monster of this kind adds 10 to the load of the player it targets.
    EXPECT_EQ(a->Threats().GetMonsterLoad(), 10u);
    ASSERT_EQ(a->Threats().GetThreatMonsters().size(), 1u);
    EXPECT_EQ(m().Movement().GetCombatTimeout(), now + 10000);
}

TEST_F(MonsterThreat, KindsTwoToSixByTheTable)
{
    struct Case
    {
        std::uint8_t kind;
        std::uint32_t damage;
        std::int32_t threat;
        // Signed, so that -1 can stand for a missing record. The damage column cannot show that,
        // because it reads 0 both for a missing record and for one that holds threat alone.
        std::int64_t expectedThreat;
        std::uint32_t expectedDamage;
    };
    const Case cases[] = {
        {eTAKEDAMAGE_HALF, 7, 0, 3, 0},      // integer part of 3.5
        {eTAKEDAMAGE_HALF_RAW, 9, 1, 5, 0},  // 1 + 4
        {eTAKEDAMAGE_TAUNT, 20, 5, 25, 20},  // target at once
        {eTAKEDAMAGE_NONE, 50, 50, -1, 0},   // nothing, not even a record
        {eTAKEDAMAGE_THREAT, 50, 7, 7, 0},   // threat only
        {9, 50, 50, -1, 0},                  // unknown kinds do nothing
    };
    for (const Case& c : cases)
    {
        // Each row starts without a record; otherwise the threat of the previous kind would be
        // added to the next expectation.
        m().Targets().ClearTakeDamage();
        gThreatBonus[11] = {0.0f, 0.0f};
        // The taunt row adds its damage to the threat given, 5 + 20 = 25, and is the one row whose
        // damage is recorded too. The raw half row gives 1 + 9 / 2 = 5 in whole numbers.
        m().Targets().AddTakeDamageSigned(A, c.damage, c.threat, c.kind);
        EXPECT_EQ(m().Targets().GetThreat(11), c.expectedThreat) << "kind " << int(c.kind);
        EXPECT_EQ(m().Targets().GetTakeDamage(11), c.expectedDamage) << "kind " << int(c.kind);
    }
}

TEST_F(MonsterThreat, ANewAttackerTakesTheTargetAtOnePointOneTimesItsThreat)
{
    // Threat-only hits with no bonus set keep the numbers exact: A stands at 100, so B needs 110.
    m().AddTakeDamage(A, 0, 100, eTAKEDAMAGE_THREAT);
    ASSERT_EQ(m().GetTargetKey()->id, 11u);
    // At 109 B is ahead of A but below the line, so the target stays. One more point reaches 110
    // exactly, and equality is enough.
    m().AddTakeDamage(B, 0, 109, eTAKEDAMAGE_THREAT);
    EXPECT_EQ(m().GetTargetKey()->id, 11u);
    m().AddTakeDamage(B, 0, 1, eTAKEDAMAGE_THREAT); // 110 >= 110
    EXPECT_EQ(m().GetTargetKey()->id, 12u);
    // The target moved: the load and the surround place went with it.
    EXPECT_EQ(a->Threats().GetMonsterLoad(), 0u);
    EXPECT_EQ(b->Threats().GetMonsterLoad(), 10u);
}

TEST_F(MonsterThreat, APlayersLoadCapsTheMonstersTargetingHim)
{
    a->Threats().SetMonsterLoad(91);
    EXPECT_FALSE(m().SetTarget(eOBJECTTYPE_PLAYER, 11)); // 91 + 10 > 100
    // The cap is inclusive: 90 + 10 makes exactly 100 and is accepted.
    a->Threats().SetMonsterLoad(90);
    EXPECT_TRUE(m().SetTarget(eOBJECTTYPE_PLAYER, 11));
    EXPECT_EQ(a->Threats().GetMonsterLoad(), 100u);
    EXPECT_EQ(m().GetSurroundSlot(), 4); // the place straight in front of him comes first
    // Type 0 with id 0 clears the target, which gives back both the 10 points of load and the
    // surround place.
    EXPECT_TRUE(m().SetTarget(0, 0));
    EXPECT_EQ(a->Threats().GetMonsterLoad(), 90u);
    EXPECT_EQ(m().GetSurroundSlot(), SURROUND_SLOT_NONE);
}

TEST_F(MonsterThreat, ThreatDecaysAfterEightSecondsWithoutAHitAndStopsAtOne)
{
    // The first hit of a new attacker does not shield its record from the next frame: that frame's
    // 7984 ms count in full, so 16 ms more complete the 8000.
    m().AddTakeDamage(A, 0, 5, eTAKEDAMAGE_THREAT);
    m().Targets().DecayThreat(7984);
    EXPECT_EQ(m().Targets().GetThreat(11), 5);
    m().Targets().DecayThreat(16); // 8000 ms idle: max(1, 0) = 1
    EXPECT_EQ(m().Targets().GetThreat(11), 4);
    // 100 / 20 = 5 would take the threat from 4 to below zero, but the decay stops at 1.
    m().Targets().DecayThreat(100); // 5 per frame
    EXPECT_EQ(m().Targets().GetThreat(11), 1);
    m().Targets().DecayThreat(100);
    EXPECT_EQ(m().Targets().GetThreat(11), 1);
    // A new hit resets the idle time, and the frame it came in does not age the record.
    m().AddTakeDamage(A, 0, 9, eTAKEDAMAGE_THREAT);
    // The repeated hit brought the threat to 1 + 9 = 10. This first frame is the one the hit came
    // in and adds no idle time; the second brings 7999 ms, one short of the limit, and the last 1
    // ms starts the decay.
    m().Targets().DecayThreat(7999);
    m().Targets().DecayThreat(7999);
    EXPECT_EQ(m().Targets().GetThreat(11), 10);
    m().Targets().DecayThreat(1);
    EXPECT_EQ(m().Targets().GetThreat(11), 9);
}

// Frames without hits are put aside and walked at once; the threats must still be those of walking every record
// every frame, through hits in quiet stretches, a new attacker's first frames and stretches of decay.
TEST_F(MonsterThreat, ThreatsAreThoseOfDecayingEveryRecordEveryFrame)
{
    // The plain version of a record. The hit flag makes the next frame skip aging, once, and is
    // cleared by that frame.
    struct Record
    {
        std::int64_t threat = 0;
        std::uint32_t idle = 0;
        bool hit = false;
    };
    std::map<std::uint32_t, Record> model;
    const auto hit = [&](ObjectKey who, std::uint32_t threat) {
        m().AddTakeDamage(who, 0, threat, eTAKEDAMAGE_THREAT);
        const std::uint32_t id = who.id; // the key is packed: its id is read out before a map binds it
        // A newly added entry keeps hit at false, so its first frame ages it; a repeated hit
        // resets the idle time and sets the flag. This is the difference the real records must
        // reproduce for a new attacker.
        auto [entry, added] = model.try_emplace(id);
        entry->second.threat += threat;
        if (!added)
            entry->second.idle = 0, entry->second.hit = true;
    };
    const auto frame = [&](std::uint32_t elapsed) {
        m().Targets().DecayThreat(elapsed);
        for (auto& [id, record] : model)
        {
            if (!record.hit)
                record.idle += elapsed;
            record.hit = false;
            // Aging comes before this test, so the frame that completes the idle time already
            // decays. The lower bound of 2 also protects a record with threat 0, which max(1, ...)
            // would otherwise lift to 1. A 16 ms frame takes 1 point because 16 / 20 is 0, and a
            // 100 ms frame takes 5.
            if (record.threat >= 2 && record.idle >= THREAT_DECAY_IDLE_MS)
                record.threat = std::max<std::int64_t>(1, record.threat - std::max(1u, elapsed / 20));
        }
    };
    // The fixed seed gives the same sequence on each run, so a failing frame number can be
    // reproduced.
    std::minstd_rand random(7);
    hit(A, 300);
    for (int i = 0; i < 6000; ++i)
    {
        const std::uint32_t roll = random() % 1000;
        // A is hit in about 3 of 1000 frames. Reaching the idle limit takes 500 frames of 16 ms,
        // so the run holds both gaps too short to decay and gaps long enough.
        if (roll < 3)
            hit(A, random() % 50);
        else if (roll < 5 && (i > 2000 || model.size() == 1))
            hit(B, random() % 50); // B's first hit comes in a quiet stretch of A's
        // Nine frames in ten last 16 ms; the rest last 1 to 120 ms, so that both the minimum decay
        // of 1 and larger steps occur.
        frame(roll < 900 ? 16 : 1 + random() % 120);
        for (const auto& [id, record] : model)
            ASSERT_EQ(m().Targets().GetThreat(id), record.threat) << "frame " << i << ", player " << id;
    }
    // Without B's entry the loop would have compared a single record throughout.
    EXPECT_EQ(model.size(), 2u);
}

TEST_F(MonsterThreat, PercentAndSwap)
{
    m().AddTakeDamage(A, 0, 7, eTAKEDAMAGE_THREAT);
    // The percentage is taken of the threat already held: half of 7 is 3.5, of which the whole
    // part 3 is added.
    m().Targets().AddTakeDamagePer(A, 50, eTAKEDAMAGE_THREAT);
    EXPECT_EQ(m().Targets().GetThreat(11), 10); // 7 + 3
    m().AddTakeDamage(A, 0, 30, eTAKEDAMAGE_THREAT);
    m().AddTakeDamage(B, 0, 10, eTAKEDAMAGE_THREAT);
    // A holds 10 + 30 = 40 and B holds 10. Each receives the other's threat plus 1, hence 11 and
    // 41.
    m().Targets().SwapThreat(11, 12);
    EXPECT_EQ(m().Targets().GetThreat(11), 11);
    EXPECT_EQ(m().Targets().GetThreat(12), 41);
}

TEST_F(MonsterThreat, LosingEveryTargetSendsTheMonsterHome)
{
    m().AddTakeDamage(A, 0, 5, eTAKEDAMAGE_THREAT);
    ASSERT_TRUE(m().IsInCombat());
    a->States().ChangeState(eOBJECT_STATE_DIE, 1);
    // A's was the one record, so removing it ends the fight and also takes the monster off the
    // player's list.
    m().Targets().ForgetAttacker(11);
    EXPECT_EQ(m().Targets().GetTakeDamageCount(), 0u);
    EXPECT_FALSE(m().IsInCombat());
    EXPECT_EQ(m().GetCurrentAction()->GetType(), static_cast<std::uint32_t>(eMONSTER_ACTION_MOVE));
    EXPECT_TRUE(a->Threats().GetThreatMonsters().empty());
    // Ending the fight gives the monster its move action; the returning state is checked after
    // this separate call.
    m().Movement().CheckReturnHome();
    EXPECT_EQ(m().Movement().IsReturningHome(), 1);
    EXPECT_EQ(m().GetTargetKey()->type, eOBJECTTYPE_NONE);
}

TEST_F(MonsterThreat, CombatContinuesWithAnotherAttackerInRange)
{
    m().AddTakeDamage(A, 0, 5, eTAKEDAMAGE_THREAT);
    m().AddTakeDamage(B, 0, 1, eTAKEDAMAGE_THREAT);
    ASSERT_EQ(m().GetTargetKey()->id, 11u);
    // A is alive and leads 5 to 1, yet the call moves on to B: it looks for another attacker and
    // does not keep the present target.
    EXPECT_TRUE(m().Targets().CombatContinue());
    EXPECT_EQ(m().GetTargetKey()->id, 12u);
}

TEST_F(MonsterThreat, ASummonedMonsterTakesOverItsSummonersFightAndIsReleasedWithIt)
{
    // Monsters made by the object manager are not in mPlaced, so this test takes them out of the
    // grid itself at the end.
    cMonster* summoner = objects.AddMonster(50, TEST_MONSTER, 0, 1, 0);
    ASSERT_NE(summoner, nullptr);
    summoner->SetPosition(12000.0f, 12000.0f);
    ASSERT_TRUE(grid.AddMonster(summoner));
    summoner->AddTakeDamage(A, 0, 5, eTAKEDAMAGE_THREAT);
    summoner->AddTakeDamage(B, 0, 1, eTAKEDAMAGE_THREAT);
    ASSERT_TRUE(summoner->IsInCombat());

    cMonster* summoned = objects.AddMonster(51, TEST_MONSTER, 0, 1, 0);
    ASSERT_NE(summoned, nullptr);
    randoms = {0, 1}; // the direction, then the record that gets the threat: the second in list order (A)
    summoned->InitSummoned(summoner, 1, 12050.0f, 12000.0f, 0, 0, 0, 0, 0);
    EXPECT_EQ(grid.GetMonster(51), summoned);
    EXPECT_EQ(summoned->IsSummoned(), 1);
    EXPECT_EQ(summoned->GetSummoner(), 50u);
    EXPECT_EQ(summoned->GetSurroundWeight(), 0);
    // The summoner's records are taken over as a list, not by value: its threats of 5 and 1 become
    // 2000 for the drawn attacker and 0 for the other, which still has a record.
    EXPECT_EQ(summoned->Targets().GetThreat(11), 2000);
    EXPECT_EQ(summoned->Targets().GetThreat(12), 0);
    EXPECT_EQ(summoned->GetTargetKey()->id, 11u);
    EXPECT_EQ(summoned->GetCurrentAction()->GetType(), static_cast<std::uint32_t>(eMONSTER_ACTION_FOLLOW));
    EXPECT_TRUE(summoned->IsInCombat());
    EXPECT_EQ(summoned->GetHP(), 80u);

    summoned->Update(16, 0);
    EXPECT_EQ(summoned->IsSummoned(), 1); // the summoner still fights
    // The move action ends the summoner's fight. The summoned monster notices at its next Update,
    // when it stops being summoned and has a life countdown of 5000.
    summoner->ChangeState(eMONSTER_ACTION_MOVE);
    summoned->Update(16, 0);
    EXPECT_EQ(summoned->IsSummoned(), 0);
    EXPECT_EQ(summoned->GetLifeCountdown(), 5000u);
    grid.RemoveMonster(summoned);
    grid.RemoveMonster(summoner);
}

TEST_F(MonsterThreat, ADeadMonsterWaitsForItsDeathSummons)
{
    cMonster* monster = objects.AddMonster(60, TEST_MONSTER, 0, 1, 0);
    ASSERT_NE(monster, nullptr);
    monster->SetPosition(12000.0f, 12000.0f);
    ASSERT_TRUE(grid.AddMonster(monster));
    // The listed id alone holds the monster back; this test creates no monster 61.
    monster->GetSummonListSet()[DEATH_SUMMON_KEY].insert(61);
    EXPECT_FALSE(monster->ReleaseCheck());
    EXPECT_EQ(grid.GetMonster(60), monster);
    monster->GetSummonListSet()[DEATH_SUMMON_KEY].clear();
    // A successful check takes the monster out of the grid, so no RemoveMonster follows here.
    EXPECT_TRUE(monster->ReleaseCheck());
    EXPECT_EQ(grid.GetMonster(60), nullptr);
}

TEST_F(MonsterThreat, APlayersHealDrawsEveryMonsterFightingTheHealedToTheHealer)
{
    Place(monsters[1], 2, 12050.0f, 12050.0f);
    m().AddTakeDamage(A, 100, 0, eTAKEDAMAGE_HIT);
    monsters[1].AddTakeDamage(A, 10, 0, eTAKEDAMAGE_HIT);
    gThreatBonus[12] = {2.0f, 50.0f};
    // With 900 of 1000, the first heal of 40 fits completely, while the second finds room for 60
    // of its 500.
    a->Vitals().SetMaxHP(1000);
    a->Vitals().SetHP(900);

    a->HPAdd(40, 0, eOBJECTTYPE_PLAYER, 12, 0, 1);
    EXPECT_EQ(a->GetHP(), 940u);
    for (cMonster* monster : {static_cast<cMonster*>(&m()), static_cast<cMonster*>(&monsters[1])})
    {
        EXPECT_EQ(monster->Targets().GetThreat(12), 32) << "2 + 20 + 10: half the heal with the healer's bonus";
        EXPECT_EQ(monster->Targets().GetTakeDamage(12), 0u) << "a heal deals no damage";
    }
    EXPECT_EQ(b->Threats().GetThreatMonsters(), (std::vector<std::uint32_t>{1, 2}));

    // Only what the heal restored counts: 60 of 500.
    a->HPAdd(500, 0, eOBJECTTYPE_PLAYER, 12, 0, 1);
    EXPECT_EQ(m().Targets().GetThreat(12), 32 + 47); // 2 + 30 + 15
    EXPECT_EQ(b->Threats().GetThreatMonsters().size(), 2u) << "each monster listed once";
}

TEST_F(MonsterThreat, AHealDrawsNothingFromAnotherSourceOrWithoutItsThreatWord)
{
    m().AddTakeDamage(A, 100, 0, eTAKEDAMAGE_HIT);
    struct Case
    {
        std::uint32_t sourceType;
        std::uint32_t sourceId;
        std::uint32_t threat;
    };
    const Case cases[] = {
        {eOBJECTTYPE_MONSTER, 12, 1}, // a monster's heal
        {eOBJECTTYPE_NONE, 12, 1},    // a heal of no one (regeneration, items)
        {eOBJECTTYPE_PLAYER, 12, 0},  // a player's heal that draws no threat
    };
    for (const Case& c : cases)
    {
        // The reset gives every row the same 100 points of room, so a row without threat is known
        // to be a heal that did restore HP.
        a->Vitals().SetMaxHP(1000);
        a->Vitals().SetHP(500);
        a->HPAdd(100, 0, c.sourceType, c.sourceId, 0, c.threat);
        EXPECT_EQ(a->GetHP(), 600u);
        // -1 means the healer gained no record at all, and the count of 1 is A's own.
        EXPECT_EQ(m().Targets().GetThreat(12), -1) << c.sourceType << "/" << c.threat;
        EXPECT_EQ(m().Targets().GetTakeDamageCount(), 1u);
    }
}

TEST_F(MonsterThreat, ADeadPlayerIsForgottenAndTheMonsterTurnsToTheNext)
{
    Place(monsters[1], 2, 12050.0f, 12050.0f);
    m().AddTakeDamage(A, 100, 0, eTAKEDAMAGE_HIT);
    // B's 50 stays below the 110 needed to take the target from A, so the turn to B later on is
    // caused by the death.
    m().AddTakeDamage(B, 50, 0, eTAKEDAMAGE_HIT);
    monsters[1].AddTakeDamage(A, 10, 0, eTAKEDAMAGE_HIT);
    ASSERT_EQ(m().GetTargetKey()->id, 11u);

    ASSERT_TRUE(a->States().ChangeState(eOBJECT_STATE_DIE, 0));
    // Death sets the threat to 0 but keeps the record with its damage. That is why monster 1 stays
    // on A's list below, while monster 2, which had no other attacker, drops out.
    EXPECT_EQ(m().Targets().GetThreat(11), 0);
    EXPECT_EQ(m().Targets().GetTakeDamage(11), 100u) << "the damage stays for the loot";
    EXPECT_EQ(m().GetTargetKey()->id, 12u);
    EXPECT_EQ(m().Targets().GetThreat(12), 50);
    EXPECT_EQ(monsters[1].Targets().GetTakeDamageCount(), 0u) << "no one left to fight: it drops the fight";
    EXPECT_EQ(a->Threats().GetThreatMonsters(), std::vector<std::uint32_t>{1});
}

TEST_F(MonsterThreat, APlayerLeavingTheWorldIsErasedFromEveryMonstersRecords)
{
    Place(monsters[1], 2, 12050.0f, 12050.0f);
    m().AddTakeDamage(A, 100, 0, eTAKEDAMAGE_HIT);
    m().AddTakeDamage(B, 50, 0, eTAKEDAMAGE_HIT);
    monsters[1].AddTakeDamage(A, 10, 0, eTAKEDAMAGE_HIT);
    ASSERT_EQ(a->Threats().GetThreatMonsters().size(), 2u);

    // Leaving goes further than dying: the whole record disappears with its damage, so the threat
    // reads -1 instead of 0.
    ASSERT_TRUE(grid.RemovePlayer(a));
    EXPECT_TRUE(a->Threats().GetThreatMonsters().empty());
    EXPECT_EQ(m().Targets().GetThreat(11), -1);
    EXPECT_EQ(m().Targets().GetTakeDamage(11), 0u);
    EXPECT_EQ(monsters[1].Targets().GetTakeDamageCount(), 0u);
    EXPECT_EQ(m().Targets().GetThreat(12), 50) << "the others' records stay";
    EXPECT_EQ(b->Threats().GetThreatMonsters(), std::vector<std::uint32_t>{1});
}

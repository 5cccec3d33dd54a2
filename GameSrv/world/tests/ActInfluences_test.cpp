// Influences that fire when a player acts: the per-million roll, one firing per call in list order, the cool-down,
// the target and area rules, and the effect notice.
#include "GameSrv/world/influence/ActInfluences.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "GameSrv/data/SkillScript.h"
#include "GameSrv/world/influence/ActiveSkillFields.h"
#include "GameSrv/world/tests/InfluenceTestWorld.h"

namespace
{
using namespace influencetest;

constexpr std::uint32_t BUFF = 11;
constexpr std::uint32_t DEBUFF = 12;

// Replaces what the triggers ask of the world with plain fields, so a test decides the roll, the
// objects found and whether an attack is allowed.
class cActWorld : public cActInfluenceWorld
{
public:
    // An index without a record gives null; the grant of entry 7 below relies on that.
    const sActiveSkill* ActiveRecord(std::uint32_t activeIdx) override
    {
        const auto found = records.find(activeIdx);
        return found == records.end() ? nullptr : &found->second;
    }
    std::uint32_t MillionRoll() override { return roll; }
    std::vector<cBaseObject*> AreaObjects(cBaseObject&, float radius) override
    {
        // One radius is kept per query, so the size of radii also tells how many area searches
        // were made.
        radii.push_back(radius);
        return area;
    }
    std::vector<cBaseObject*> GroupMembersNear(cBaseObject&, cBaseObject&, float, bool& inParty) override
    {
        // The party flag goes back through the reference, apart from the list: "no party" and "a
        // party with nobody near" are different answers.
        inParty = party;
        return members;
    }
    bool CanAttack(cBaseObject&, cBaseObject&) override { return attackable; }

    // An entry: trigger, chance, cool-down, target and area rules, the influence and the effect's name.
    sActiveSkill& Record(std::uint32_t idx, std::uint32_t trigger, std::uint32_t chance, std::uint32_t coolDown,
                         std::uint32_t target, std::uint32_t areaRule, std::uint32_t influence,
                         const char* effect = "spark")
    {
        // Calling this again with the same index overwrites the earlier record. The reference
        // returned lets a test set fields that have no parameter here, such as mValue2.
        sActiveSkill& r = records[idx];
        r.mKey = idx;
        r.mName = effect;
        r.mValue4 = trigger;
        r.mValue5 = chance;
        r.mValue6 = coolDown;
        r.mValue7 = areaRule;
        r.mValue8 = target;
        // A fixed range of 50, which the area test expects to see again in radii.
        r.mValue9 = 50.0f;
        r.mValue10 = influence;
        return r;
    }

    // A map keeps its elements in place when others are added, so the pointers from ActiveRecord
    // and the references from Record stay valid while a test adds records.
    std::map<std::uint32_t, sActiveSkill> records;
    // A roll of 1 passes each chance of 1 or more, so tests that leave it alone fire unless the
    // chance is 0.
    std::uint32_t roll = 1;
    std::vector<cBaseObject*> area;
    std::vector<cBaseObject*> members;
    std::vector<float> radii;
    bool party = false;
    // Hostile single targets are refused until a test sets this to true.
    bool attackable = false;
};

// One player, one possible target and the triggers under test. The caster plays the acting player
// and the bearer the target.
struct ActScene : Scene
{
    cActWorld act;
    // Members are built in the order they are declared: act has to stand before triggers, which is
    // constructed with it, and triggers before list, which is fetched from it.
    cActInfluences triggers{world.influences, act};
    cBearer& player = caster;
    cBearer& target = bearer;
    // This is the player's own list and not a copy, so entries granted through AddActInfluence
    // show up here.
    cActInfluenceList& list = triggers.ListOf(caster.GetObjectId());

    // The two influences that the records name in mValue10 are registered before a test can
    // trigger them.
    ActScene()
    {
        world.Add(BUFF, eINFKIND_BUFF, 30'000, 101);
        world.Add(DEBUFF, eINFKIND_DEBUFF, 30'000, 203);
    }
    // Counts the influences the object carries now, which is how the tests see whether one was
    // applied.
    std::size_t Borne(const cBearer& object) const { return object.list.Indexes().size(); }
    // Counts just the effect notices among the messages sent around; applying an influence may
    // send others, and they must not disturb the count.
    std::size_t Notices() const
    {
        std::size_t n = 0;
        for (const std::uint8_t protocol : world.AroundProtocols())
            n += protocol == NM_SKILL_ACT_INFLUENCE ? 1 : 0;
        return n;
    }
};
} // namespace

// An entry fires when the roll is at or below its chance: 500 against 500 fires, 501 against 500
// does not, and a chance of 0 loses even to a roll of 1.
TEST(ActInfluences, ChanceIsPerMillionAgainstTheRoll)
{
    struct Case
    {
        std::uint32_t chance;
        std::uint32_t roll;
        bool fires;
    } cases[] = {{1'000'000, 1'000'000, true}, {0, 1, false}, {500, 500, true}, {500, 501, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chance);
        // A new scene for each case, so influences and notices are counted from zero.
        ActScene s;
        s.act.roll = c.roll;
        s.act.Record(1, eACT_TRIGGER_USE, c.chance, 0, eACT_TARGET_SELF, eACT_AREA_SINGLE, BUFF);
        // This call takes the record's index directly, so nothing has to be added to the player's
        // list first.
        s.triggers.CheckSkillActInfluence(1, &s.player, nullptr);
        EXPECT_EQ(s.Borne(s.player), c.fires ? 1u : 0u);
        EXPECT_EQ(s.Notices(), c.fires ? 1u : 0u);
    }
}

// Entry 1 has another trigger and entry 2 loses its roll, so entry 3 fires and ends the call
// before entry 4 is tried. The second call finds entry 3 still waiting and reaches entry 4.
TEST(ActInfluences, OneEntryFiresPerCallInListOrderThenWaitsItsCoolDown)
{
    ActScene s;
    s.act.attackable = true;
    s.act.Record(1, eACT_TRIGGER_DIE, 1'000'000, 0, eACT_TARGET_SELF, eACT_AREA_SINGLE, BUFF); // other trigger
    s.act.Record(2, eACT_TRIGGER_USE, 0, 0, eACT_TARGET_SELF, eACT_AREA_SINGLE, BUFF);         // loses its roll
    s.act.Record(3, eACT_TRIGGER_USE, 1'000'000, 30'000, eACT_TARGET_SELF, eACT_AREA_SINGLE, BUFF);
    s.act.Record(4, eACT_TRIGGER_USE, 1'000'000, 0, eACT_TARGET_HOSTILE, eACT_AREA_SINGLE, DEBUFF);
    for (const std::uint32_t idx : {1u, 2u, 3u, 4u})
        ASSERT_TRUE(s.list.Add(idx, 0));
    // An index already in the list is refused, so an entry cannot fire twice as often by being
    // added twice.
    EXPECT_FALSE(s.list.Add(3, 0));
    s.triggers.CheckActInfluence(eACT_TRIGGER_USE, &s.player, &s.target);
    EXPECT_EQ(s.Borne(s.player), 1u);
    EXPECT_EQ(s.Borne(s.target), 0u);
    // Still 0 and not NOW: a lost roll leaves the entry's time untouched.
    EXPECT_EQ(s.list.Entries()[1].nextTick, 0u);
    EXPECT_EQ(s.list.Entries()[2].nextTick, NOW + 30'000);
    // Within the cool-down the next entry of the trigger is tried instead.
    s.world.influences.SetNow(NOW + 29'999);
    // At 29,999 of 30,000 ms entry 3 is one millisecond short of being ready.
    s.triggers.CheckActInfluence(eACT_TRIGGER_USE, &s.player, &s.target);
    EXPECT_EQ(s.Borne(s.target), 1u);
}

// A refused target must not cost the player the cool-down. The second call comes at the same time
// as the first and fires, which shows that the entry had stayed ready.
TEST(ActInfluences, HostileTargetThatMayNotBeAttackedGetsNothingAndStartsNoCoolDown)
{
    ActScene s;
    s.act.Record(1, eACT_TRIGGER_USE, 1'000'000, 30'000, eACT_TARGET_HOSTILE, eACT_AREA_SINGLE, DEBUFF);
    ASSERT_TRUE(s.list.Add(1, 0));
    s.triggers.CheckActInfluence(eACT_TRIGGER_USE, &s.player, &s.target);
    EXPECT_EQ(s.Borne(s.target), 0u);
    EXPECT_EQ(s.list.Entries()[0].nextTick, 0u);
    EXPECT_EQ(s.Notices(), 0u);
    s.act.attackable = true;
    s.triggers.CheckActInfluence(eACT_TRIGGER_USE, &s.player, &s.target);
    EXPECT_EQ(s.Borne(s.target), 1u);
    EXPECT_EQ(s.list.Entries()[0].nextTick, NOW + 30'000);
}

TEST(ActInfluences, AreasAndParties)
{
    {
        SCOPED_TRACE("friendly area without a party: the player alone");
        ActScene s;
        s.act.Record(1, eACT_TRIGGER_USE, 1'000'000, 0, eACT_TARGET_FRIENDLY, eACT_AREA_AROUND_PLAYER, BUFF);
        s.triggers.CheckSkillActInfluence(1, &s.player, nullptr);
        EXPECT_EQ(s.Borne(s.player), 1u);
        EXPECT_EQ(s.Borne(s.target), 0u);
    }
    {
        SCOPED_TRACE("friendly area with a party: the members near");
        ActScene s;
        s.act.party = true;
        s.act.members = {&s.target};
        s.act.Record(1, eACT_TRIGGER_USE, 1'000'000, 0, eACT_TARGET_FRIENDLY, eACT_AREA_AROUND_PLAYER, BUFF);
        s.triggers.CheckSkillActInfluence(1, &s.player, nullptr);
        // The player stands at the centre but gets nothing, because the influence goes to the
        // members returned and he is not among them.
        EXPECT_EQ(s.Borne(s.player), 0u);
        EXPECT_EQ(s.Borne(s.target), 1u);
    }
    {
        SCOPED_TRACE("hostile area around the target: radius is the centre's plus the range");
        ActScene s;
        s.act.area = {&s.target};
        // attackable is still false here and the target is reached all the same, so the answer of
        // CanAttack does not filter an area.
        s.act.Record(1, eACT_TRIGGER_USE, 1'000'000, 0, eACT_TARGET_HOSTILE, eACT_AREA_AROUND_TARGET, DEBUFF);
        s.triggers.CheckSkillActInfluence(1, &s.player, &s.target);
        EXPECT_EQ(s.Borne(s.target), 1u);
        // One search was made, with the record's range of 50; the centre adds nothing to it in
        // this scene.
        ASSERT_EQ(s.act.radii.size(), 1u);
        EXPECT_FLOAT_EQ(s.act.radii[0], 50.0f);
        // Around a target that is not there nothing fires.
        s.triggers.CheckSkillActInfluence(1, &s.player, nullptr);
        // The count is unchanged: without a centre the search itself is skipped.
        EXPECT_EQ(s.act.radii.size(), 1u);
    }
    {
        SCOPED_TRACE("an unknown area rule fires nothing, except on the player himself");
        ActScene s;
        s.act.area = {&s.target};
        s.act.Record(1, eACT_TRIGGER_USE, 1'000'000, 0, eACT_TARGET_HOSTILE, 2, DEBUFF);
        // An influence on the player himself needs no area, so the unknown rule 2 does not stop
        // it.
        s.act.Record(2, eACT_TRIGGER_USE, 1'000'000, 0, eACT_TARGET_SELF, 2, BUFF);
        s.triggers.CheckSkillActInfluence(1, &s.player, &s.target);
        EXPECT_EQ(s.Borne(s.target), 0u);
        s.triggers.CheckSkillActInfluence(2, &s.player, &s.target);
        EXPECT_EQ(s.Borne(s.player), 1u);
    }
}

// The name "None" suppresses the message to the surroundings but not the influence.
TEST(ActInfluences, EffectNamedNoneFiresWithoutItsNotice)
{
    ActScene s;
    s.act.Record(1, eACT_TRIGGER_USE, 1'000'000, 0, eACT_TARGET_SELF, eACT_AREA_SINGLE, BUFF, "None");
    s.triggers.CheckSkillActInfluence(1, &s.player, nullptr);
    EXPECT_EQ(s.Borne(s.player), 1u);
    EXPECT_EQ(s.Notices(), 0u);
}

TEST(ActInfluences, OnlyALivingPlayerActs)
{
    ActScene s;
    s.act.Record(1, eACT_TRIGGER_DIE, 1'000'000, 0, eACT_TARGET_SELF, eACT_AREA_SINGLE, BUFF);
    ASSERT_TRUE(s.list.Add(1, 0));
    // Even the trigger for dying is refused once the player counts as dead, so it has to be
    // checked before that flag is set.
    s.player.dead = true;
    s.triggers.CheckActInfluence(eACT_TRIGGER_DIE, &s.player, nullptr);
    EXPECT_EQ(s.Borne(s.player), 0u);
    // An actor of the wrong type and a null actor are each turned away with their own log line.
    cBearer monster{s.world, eOBJECTTYPE_MONSTER, 3};
    s.triggers.CheckActInfluence(eACT_TRIGGER_DIE, &monster, nullptr);
    EXPECT_TRUE(s.world.log.Has("cSkillManager::CheckActInfluence - pPlayer object type is not Player or hero"));
    s.triggers.CheckSkillActInfluence(1, nullptr, nullptr);
    EXPECT_TRUE(s.world.log.Has("cSkillManager::CheckSkillActInfluence pPlayer==NULL"));
}

// A granted entry first waits the time in its record's mValue2, here 5,000 ms, although its
// cool-down is 0.
TEST(ActInfluences, GrantedEntryWaitsItsRecordsTimeAndIsListedOnce)
{
    ActScene s;
    s.act.Record(1, eACT_TRIGGER_USE, 1'000'000, 0, eACT_TARGET_SELF, eACT_AREA_SINGLE, BUFF).mValue2 = 5'000;
    const std::uint32_t id = s.player.GetObjectId();
    s.triggers.AddActInfluence(id, 1);
    ASSERT_EQ(s.list.Entries().size(), 1u);
    EXPECT_EQ(s.list.Entries()[0].nextTick, NOW + 5'000);
    EXPECT_FALSE(s.world.log.Has("cPlayer::AddActInfluence"));
    s.triggers.AddActInfluence(id, 1);
    // 7 has no record: nothing is listed and the failure is logged, while the repeated grant of 1
    // just leaves the list as it is.
    s.triggers.AddActInfluence(id, 7);
    EXPECT_EQ(s.list.Entries().size(), 1u);
    EXPECT_TRUE(s.world.log.Has("cPlayer::AddActInfluence(7)"));
    s.triggers.CheckActInfluence(eACT_TRIGGER_USE, &s.player, nullptr);
    EXPECT_EQ(s.Borne(s.player), 0u);
    // The wait ends exactly at NOW + 5,000, not one tick later.
    s.world.influences.SetNow(NOW + 5'000);
    s.triggers.CheckActInfluence(eACT_TRIGGER_USE, &s.player, nullptr);
    EXPECT_EQ(s.Borne(s.player), 1u);
}

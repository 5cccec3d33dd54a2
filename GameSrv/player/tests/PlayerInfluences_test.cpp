// The game masters' timed events on a character in the world: their influences given as the events start and
// taken back as they end, through the skill manager's influences over a world that holds the character. What the
// influences he bears (timed, switches, totem effects, aura copies) add to his status, what his status makes him
// refuse, and the influences a hit ends while he is stunned.
#include <cstdlib>
#include <list>
#include <memory>

#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/ObjectConditions.h"
#include "GameSrv/world/tests/InfluenceTestWorld.h"

namespace
{
// Two influence numbers registered by the fixture, so that a test can follow one timed event while
// another waits or runs.
constexpr std::uint32_t BUFF = 700;
constexpr std::uint32_t OTHER = 701;
// Calendar time runs apart from the game time in now. Events are placed as offsets from it:
// CALENDAR - 10 to CALENDAR + 100 is running at CALENDAR, while one that ends at CALENDAR is
// already over.
constexpr std::uint64_t CALENDAR = 2'000'000'000;

// Resolves the player's own key to the fixture's character and any other key to null, so
// influences laid through this world reach that one object. It keeps a reference, so the player
// must outlive it.
class cPlayerWorld : public influencetest::cWorld
{
public:
    explicit cPlayerWorld(cPlayer& player) : mPlayer(player) {}
    cBaseObject* Find(const ObjectKey& key) override { return key == mPlayer.GetObjectKey() ? &mPlayer : nullptr; }

private:
    cPlayer& mPlayer;
};

// The skill manager's port as far as the timed events use it; constructing it installs it.
class cTestInfluencePort : public cInfluencePort
{
public:
    explicit cTestInfluencePort(cPlayerWorld& world) : mWorld(world) {}
    cSkillInfluences& Influences() override { return mWorld.influences; }
    // Calls outside the path of the timed events stop the run at once, since there is no object
    // here whose reference could be returned.
    cInfluenceSaves& InfluenceSaves() override { std::abort(); }
    cActInfluences& ActInfluences() override { std::abort(); }
    // The number is noted before the decision, so a refused offer still shows in offered. With
    // refuse set, the short-circuit leaves the world untouched; otherwise the object's key is
    // passed for both sides of the influence.
    bool AddInfluence(cBaseObject* object, std::uint32_t influenceIdx) override
    {
        offered.push_back(influenceIdx);
        return !refuse && mWorld.influences.AddInfluence(object->GetObjectKey(), object->GetObjectKey(),
                                                         influenceIdx, 0, 1);
    }
    void CheckActInfluence(std::uint32_t, cBaseObject*, cBaseObject*) override {}
    void SendAddSynMsgInfluenceToPlayer(std::span<const cBaseObject* const>, std::uint32_t) override {}
    void ErasePlayerSkillInfluence(const ObjectKey&, std::uint32_t, std::uint8_t) override {}

    // Offers in the order they came, repeats kept, so a test can tell one offer from two.
    std::vector<std::uint32_t> offered;
    bool refuse = false;

private:
    cPlayerWorld& mWorld;
};

// Puts the character on the grid with two known influences and drives the timed events through
// Work. The tests read the outcome from three sides: the influences he bears, the scheduled and
// running lists, and what the port was offered.
class PlayerTimeEvents : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        // The duration of 3'600'000 is far beyond the few thousand by which the tests move the
        // game time, so an end seen here has another cause than the influence running out.
        world.Add(BUFF, eINFKIND_TIMEEVENT, 3'600'000, 101);
        world.Add(OTHER, eINFKIND_TIMEEVENT, 3'600'000, 102);
        world.influences.SetNow(now);
        // Being on the grid is a precondition of the work: OutOfTheWorldNothingIsWorked shows that
        // a player taken off it is offered nothing.
        ASSERT_TRUE(grid.AddPlayer(&player));
    }

    bool Has(std::uint32_t influenceIdx) const { return player.Influences().IsInfluenceHave(influenceIdx); }
    // Keeps the event numbers in list order, so the comparisons in the tests check the order as
    // well as the members.
    static std::vector<std::uint32_t> Events(const std::vector<TimedEvent>& list)
    {
        std::vector<std::uint32_t> events;
        for (const TimedEvent& event : list)
            events.push_back(event.eventIdx);
        return events;
    }
    std::vector<std::uint32_t> Scheduled() const { return Events(player.Influences().GetScheduledEvents()); }
    std::vector<std::uint32_t> Running() const { return Events(player.Influences().GetRunningEvents()); }
    // The frame's work at a game time and calendar time; the influences' pass ends what was queued.
    void Work(std::uint32_t at, std::uint64_t calendar)
    {
        // The fixture's clock moves along, so a later now + 3000 counts from the last work and not
        // from the start of the test.
        now = at;
        player.Influences().ProcessInfluenceLists(now, calendar);
        world.influences.Process(now);
    }

    cPlayerWorld world{player};
    // Declared after world because it holds a reference to it; members are destroyed in reverse
    // order, so the port goes first.
    cTestInfluencePort port{world};
};

// Adds ways to lay an influence without the timed events and the port: Give takes the ordinary
// path, while Lay builds the object by hand to choose its mode and aura copy type.
class PlayerInfluenceStatus : public PlayerTimeEvents
{
protected:
    // An influence laid on him by himself as an aura's spreading or a hostile aura's switch lays it.
    void Lay(std::uint32_t idx, std::uint32_t mode, std::uint32_t copyType)
    {
        cInfluenceObject::Setup setup;
        setup.attacker = player.GetObjectKey();
        setup.target = player.GetObjectKey();
        setup.influenceIdx = idx;
        setup.mode = mode;
        setup.auraCopyType = copyType;
        setup.uniqueIdx = world.influences.Map().AllocUniqueIdx();
        auto influence = std::make_unique<cInfluenceObject>();
        // The reference is taken while the local pointer still owns the object, because the map
        // takes ownership below and the player must then be handed that same object.
        cInfluenceObject& laid = *influence;
        ASSERT_TRUE(influence->Init(*world.Script(idx), setup, player, &player, {}, now));
        ASSERT_TRUE(world.influences.Map().Insert(std::move(influence)));
        // The map owns the object; the player is told of it separately and receives a plain
        // pointer, so the map's entry has to come first.
        ASSERT_TRUE(player.AddSkillInfluence(&laid));
    }
    // Goes past the port, so neither refuse nor offered plays a part.
    bool Give(std::uint32_t idx)
    {
        return world.influences.AddInfluence(player.GetObjectKey(), player.GetObjectKey(), idx, 0, 1);
    }
    const cPlayerStatus& Status() const { return player.Combat().Status(); }
};
} // namespace

TEST_F(PlayerInfluenceStatus, WhatHeBearsAddsToHisStatus)
{
    enum class eWay
    {
        TIMED,
        SWITCH,
        TOTEM,
        AURA_COPY,
        HOSTILE_AURA_SOURCE,
    };
    // In this table code and index belong together: a flat code minus 101 gives its index (111
    // gives 10), a percent code minus 201 does (205 gives 4). No two cases share an index, so one
    // case's addition cannot hide another's.
    struct Case
    {
        const char* what;
        std::uint32_t idx;
        eWay way;
        std::uint16_t code;
        std::int32_t value;
        bool percent;
        std::size_t index;
        float added;
    } cases[] = {
        {"a timed buff", 800, eWay::TIMED, 101, 7, false, 0, 7.0f},
        {"a switch", 801, eWay::SWITCH, 103, 9, false, 2, 9.0f},
        {"a totem's effect", 802, eWay::TOTEM, 205, 15, true, 4, 15.0f},
        {"a hostile aura's copy on him", 803, eWay::AURA_COPY, 111, -4, false, 10, -4.0f},
        {"the source of his own hostile aura", 804, eWay::HOSTILE_AURA_SOURCE, 112, 5, false, 11, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The timed buff gets a duration in its script; the other ways use an endless one, and the
        // totem's call below passes 30'000 of its own.
        world.Add(c.idx, eINFKIND_BUFF, c.way == eWay::TIMED ? 60'000 : INFLUENCE_ENDLESS, c.code, c.value);
        switch (c.way)
        {
        case eWay::TIMED: ASSERT_TRUE(Give(c.idx)) << c.what; break;
        case eWay::SWITCH:
            ASSERT_NE(world.influences.AddInfSwitch(player.GetObjectKey(), player.GetObjectKey(), c.idx, 0, 1), 0u);
            break;
        case eWay::TOTEM:
            ASSERT_TRUE(world.influences.AddTotemInfluence(player.GetObjectKey(), player.GetObjectKey(), c.idx, 0, 9,
                                                           1, 30'000, nullptr));
            break;
        // This case and the next are laid with the same aura copy type 2 and differ in the mode
        // alone: the copy's -4 counts, the source's 5 must not.
        case eWay::AURA_COPY: Lay(c.idx, eINFMODE_AURACOPY, 2); break;
        case eWay::HOSTILE_AURA_SOURCE: Lay(c.idx, eINFMODE_SWITCH, 2); break;
        }
    }
    // One recalculation with the five influences borne together; the sums are read from the status
    // it leaves.
    player.Combat().RecalcPlayerStatus();
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.percent ? Status().PercentAdd(c.index) : Status().FlatAdd(c.index), c.added) << c.what;
}

// Immunity is checked in two directions: what he already bears ends, and what is offered later is
// refused. Influences 900 and 901 name a kind together with a code, and both must match; 902 names
// a dispel group.
TEST_F(PlayerInfluenceStatus, HisImmunitiesEndWhatTheyNameAndRefuseItAfterwards)
{
    constexpr std::uint32_t GROUP = 77;
    world.Add(900, eINFKIND_BUFF, 60'000, 585, 551);   // immune to buffs with 551
    world.Add(901, eINFKIND_DEBUFF, 60'000, 567, 552); // to debuffs with 552
    world.Add(902, eINFKIND_BUFF, 60'000, 566, GROUP); // to dispel group 77
    world.Add(910, eINFKIND_BUFF, 60'000, 551);        // borne before: ends
    world.Add(911, eINFKIND_DEBUFF, 60'000, 551);      // a debuff with 551: not named
    world.Add(912, eINFKIND_DEBUFF, 60'000, 552);
    // Add hands back the script row, so the dispel group can be set on it; the code 101 is named
    // by none of the three immunities.
    world.Add(913, eINFKIND_BUFF, 60'000, 101).mValue9 = GROUP;
    world.Add(914, eINFKIND_BUFF, 60'000, 552);        // a buff with 552: not named
    ASSERT_TRUE(Give(910));
    ASSERT_TRUE(Give(913));
    for (const std::uint32_t idx : {900u, 901u, 902u})
        ASSERT_TRUE(Give(idx));
    player.Combat().RecalcPlayerStatus();
    // After this pass 910 has ended through 900 and 913 through 902, while 900 itself stays.
    world.influences.Process(now);
    EXPECT_FALSE(player.Influences().IsInfluenceHave(910));
    EXPECT_FALSE(player.Influences().IsInfluenceHave(913));
    EXPECT_TRUE(player.Influences().IsInfluenceHave(900));

    struct Case
    {
        std::uint32_t idx;
        bool taken;
    } cases[] = {{910, false}, {911, true}, {912, false}, {913, false}, {914, true}};
    // 911 and 914 carry a named code under the other kind and are taken; 910, 912 and 913 match an
    // immunity in full and are refused.
    for (const Case& c : cases)
        EXPECT_EQ(Give(c.idx), c.taken) << c.idx;
    // The immunity ended: taken again.
    world.influences.InfluenceOff(player.GetObjectId(), 900);
    // The refusals rest on his status, so it is worked out again after influence 900 goes and
    // before 910 is offered.
    player.Combat().RecalcPlayerStatus();
    EXPECT_TRUE(Give(910));
}

TEST_F(PlayerInfluenceStatus, AHitThatDoesNotKillEndsWhatStunsHim)
{
    world.Add(920, eINFKIND_DEBUFF, 60'000, 554); // stuns
    // Influence 921 is the control: a debuff that does not stun, so it must outlast both hits.
    world.Add(921, eINFKIND_DEBUFF, 60'000, 101);
    player.InitGameIn();
    const auto standUp = [this] {
        // No status tables here: the recalculation leaves no maximum.
        player.Vitals().SetMaxHP(1000);
        player.Vitals().SetHP(1000);
    };
    standUp();
    ASSERT_TRUE(Give(921));
    bool died = false;
    // The first hit lands while he is not stunned, so the pass after it must find nothing to end.
    player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, 10, died, false);
    world.influences.Process(now);
    EXPECT_TRUE(player.Influences().IsInfluenceHave(921)) << "not stunned: nothing ends";

    ASSERT_TRUE(Give(920));
    player.Combat().RecalcPlayerStatus();
    // Has to follow the recalculation, which leaves him without a maximum; he needs health to be
    // hit and survive.
    standUp();
    // Guards the second half: if influence 920 did not stun him, the hit below would prove
    // nothing.
    ASSERT_GT(player.GetConditionState(CONDITION_STUN), 0u);
    player.Death().Die(ObjectKey{eOBJECTTYPE_MONSTER, 900}, 10, died, false);
    world.influences.Process(now);
    EXPECT_FALSE(player.Influences().IsInfluenceHave(920));
    EXPECT_TRUE(player.Influences().IsInfluenceHave(921));
    EXPECT_FALSE(died);
}

TEST_F(PlayerTimeEvents, EventsAreGivenAtTheirStartAndTakenBackAtTheirEnd)
{
    // Event 1 is running at CALENDAR, event 2 starts 50 later, and event 3 ends exactly at
    // CALENDAR, which already counts as over.
    const std::list<TimedEvent> events{{1, BUFF, CALENDAR - 10, CALENDAR + 100},
                                       {2, OTHER, CALENDAR + 50, CALENDAR + 200},
                                       {3, BUFF, CALENDAR - 100, CALENDAR}};
    player.Influences().InitTimeEventList(events, CALENDAR);
    EXPECT_EQ(Scheduled(), (std::vector<std::uint32_t>{1, 2})) << "the event over is not taken";

    // Kept apart because Work moves now, and the steps below count from the first work.
    const std::uint32_t start = now;
    Work(start, CALENDAR);
    EXPECT_TRUE(Has(BUFF));
    EXPECT_FALSE(Has(OTHER));
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(Scheduled(), std::vector<std::uint32_t>{2});

    // By the calendar event 2 began 10 earlier, yet 2999 since the last work is one short of the
    // interval, so the game time decides when the list is looked at.
    Work(start + 2999, CALENDAR + 60);
    EXPECT_FALSE(Has(OTHER)) << "a list is worked every 3 s";
    Work(start + 3000, CALENDAR + 60);
    EXPECT_TRUE(Has(OTHER));
    EXPECT_EQ(Running(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(Scheduled().empty());

    // Less than a second before its end: taken back.
    Work(start + 6000, CALENDAR + 100);
    // The calendar time of this work equals event 1's end, CALENDAR + 100; event 2 lasts until
    // CALENDAR + 200 and stays.
    EXPECT_FALSE(Has(BUFF));
    EXPECT_TRUE(Has(OTHER));
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{2});
    // One offer per event over the whole run: a running event is not offered again at the later
    // passes.
    EXPECT_EQ(port.offered, (std::vector<std::uint32_t>{BUFF, OTHER}));
}

TEST_F(PlayerTimeEvents, ARefusedInfluenceIsNotOfferedAgainAndARunningEventIsListedOnce)
{
    port.refuse = true;
    player.Influences().AddTimeEvent({1, BUFF, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    Work(now, CALENDAR);
    // A full interval later the lists are due again; had the refused event stayed on the schedule,
    // BUFF would be offered a second time.
    Work(now + 3000, CALENDAR + 3);
    EXPECT_EQ(port.offered, std::vector<std::uint32_t>{BUFF});
    EXPECT_TRUE(Scheduled().empty());
    EXPECT_TRUE(Running().empty());

    port.refuse = false;
    player.Influences().AddTimeEvent({2, OTHER, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    Work(now + 3000, CALENDAR + 6);
    // The same event again (another channel's message twice): given again, listed once.
    player.Influences().AddTimeEvent({2, OTHER, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    // One step after the last work is far short of the interval; the newly added event is what
    // makes the list due.
    Work(now + 1, CALENDAR + 6);
    EXPECT_EQ(port.offered, (std::vector<std::uint32_t>{BUFF, OTHER, OTHER})) << "a new event is worked at once";
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{2});
    // An event already over when it arrives is not kept.
    player.Influences().AddTimeEvent({3, BUFF, CALENDAR - 10, CALENDAR + 6}, CALENDAR + 6);
    // Its end, CALENDAR + 6, equals the calendar time given on arrival, so it counts as over.
    EXPECT_TRUE(Scheduled().empty());
}

TEST_F(PlayerTimeEvents, ADeletedEventWaitsNoMoreAndItsInfluenceEndsAtTheNextWork)
{
    player.Influences().InitTimeEventList(
        {{1, BUFF, CALENDAR - 10, CALENDAR + 100}, {2, OTHER, CALENDAR + 50, CALENDAR + 200}}, CALENDAR);
    Work(now, CALENDAR);
    ASSERT_TRUE(Has(BUFF));

    // The event number alone deletes nothing: event 2 carries OTHER, so naming BUFF with it leaves
    // it waiting.
    player.Influences().DelGMEvent(2, BUFF);
    EXPECT_EQ(Scheduled(), std::vector<std::uint32_t>{2}) << "event and influence both match";
    player.Influences().DelGMEvent(2, OTHER);
    // Event 1 is running, so deleting it takes no influence away by itself; that is left to the
    // next work of the lists.
    player.Influences().DelGMEvent(1, BUFF);
    EXPECT_TRUE(Scheduled().empty());
    EXPECT_TRUE(Has(BUFF)) << "until the next work";
    Work(now + 3000, CALENDAR + 3);
    EXPECT_FALSE(Has(BUFF));
    EXPECT_TRUE(Running().empty());
}

TEST_F(PlayerTimeEvents, AnInfluenceReleasedAtDeathIsGivenAgainWhileItsEventLasts)
{
    player.Influences().AddTimeEvent({1, BUFF, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    Work(now, CALENDAR);
    ASSERT_TRUE(Has(BUFF));

    // The release puts the running event back among the scheduled ones, and the pass below carries
    // out the influence's end.
    player.Influences().ReleaseDieInfluence();
    world.influences.Process(now);
    EXPECT_FALSE(Has(BUFF));
    EXPECT_EQ(Scheduled(), std::vector<std::uint32_t>{1});
    // One step after the last work, so an event returned by the release does not wait for the
    // interval either.
    Work(now + 1, CALENDAR + 1);
    EXPECT_TRUE(Has(BUFF));
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{1});
}

TEST_F(PlayerTimeEvents, OutOfTheWorldNothingIsWorked)
{
    player.Influences().AddTimeEvent({1, BUFF, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    // The event is added while he is still on the grid, so his absence is what stops the work.
    ASSERT_TRUE(grid.RemovePlayer(&player));
    Work(now, CALENDAR);
    EXPECT_TRUE(port.offered.empty());
    // The event keeps its place on the schedule instead of being dropped unworked.
    EXPECT_EQ(Scheduled(), std::vector<std::uint32_t>{1});
}

TEST_F(PlayerTimeEvents, TheFrameWorksTheListsByTheCalendarNow)
{
    player.Influences().AddTimeEvent({1, BUFF, 0, UINT64_MAX}, CALENDAR);
    // Without a calendar argument the present time is used, which the test cannot choose; an event
    // from 0 to UINT64_MAX covers whatever it is.
    player.Influences().ProcessInfluenceLists(now);
    EXPECT_TRUE(Has(BUFF));
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{1});
}

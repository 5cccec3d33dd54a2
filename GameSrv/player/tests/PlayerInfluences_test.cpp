// The game masters' timed events on a character in the world: their influences given as the events start and
// taken back as they end, through the skill manager's influences over a world that holds the character.
#include <cstdlib>
#include <list>

#include "GameSrv/player/tests/PlayerTestKit.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/tests/InfluenceTestWorld.h"

namespace
{
constexpr std::uint32_t BUFF = 700;
constexpr std::uint32_t OTHER = 701;
constexpr std::uint64_t CALENDAR = 2'000'000'000;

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
    cInfluenceSaves& InfluenceSaves() override { std::abort(); }
    cActInfluences& ActInfluences() override { std::abort(); }
    bool AddInfluence(cBaseObject* object, std::uint32_t influenceIdx) override
    {
        offered.push_back(influenceIdx);
        return !refuse && mWorld.influences.AddInfluence(object->GetObjectKey(), object->GetObjectKey(),
                                                         influenceIdx, 0, 1);
    }
    void CheckActInfluence(std::uint32_t, cBaseObject*, cBaseObject*) override {}
    void SendAddSynMsgInfluenceToPlayer(const cBaseObject&, std::uint32_t) override {}
    void ErasePlayerSkillInfluence(const ObjectKey&, std::uint32_t, std::uint8_t) override {}

    std::vector<std::uint32_t> offered;
    bool refuse = false;

private:
    cPlayerWorld& mWorld;
};

class PlayerTimeEvents : public PlayerOnGridTest
{
protected:
    void SetUp() override
    {
        PlayerOnGridTest::SetUp();
        world.Add(BUFF, eINFKIND_TIMEEVENT, 3'600'000, 101);
        world.Add(OTHER, eINFKIND_TIMEEVENT, 3'600'000, 102);
        world.influences.SetNow(now);
        ASSERT_TRUE(grid.AddPlayer(&player));
    }

    bool Has(std::uint32_t influenceIdx) const { return player.Influences().IsInfluenceHave(influenceIdx); }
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
        now = at;
        player.Influences().ProcessInfluenceLists(now, calendar);
        world.influences.Process(now);
    }

    cPlayerWorld world{player};
    cTestInfluencePort port{world};
};
} // namespace

TEST_F(PlayerTimeEvents, EventsAreGivenAtTheirStartAndTakenBackAtTheirEnd)
{
    const std::list<TimedEvent> events{{1, BUFF, CALENDAR - 10, CALENDAR + 100},
                                       {2, OTHER, CALENDAR + 50, CALENDAR + 200},
                                       {3, BUFF, CALENDAR - 100, CALENDAR}};
    player.Influences().InitTimeEventList(events, CALENDAR);
    EXPECT_EQ(Scheduled(), (std::vector<std::uint32_t>{1, 2})) << "the event over is not taken";

    const std::uint32_t start = now;
    Work(start, CALENDAR);
    EXPECT_TRUE(Has(BUFF));
    EXPECT_FALSE(Has(OTHER));
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(Scheduled(), std::vector<std::uint32_t>{2});

    Work(start + 2999, CALENDAR + 60);
    EXPECT_FALSE(Has(OTHER)) << "a list is worked every 3 s";
    Work(start + 3000, CALENDAR + 60);
    EXPECT_TRUE(Has(OTHER));
    EXPECT_EQ(Running(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(Scheduled().empty());

    // Less than a second before its end: taken back.
    Work(start + 6000, CALENDAR + 100);
    EXPECT_FALSE(Has(BUFF));
    EXPECT_TRUE(Has(OTHER));
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{2});
    EXPECT_EQ(port.offered, (std::vector<std::uint32_t>{BUFF, OTHER}));
}

TEST_F(PlayerTimeEvents, ARefusedInfluenceIsNotOfferedAgainAndARunningEventIsListedOnce)
{
    port.refuse = true;
    player.Influences().AddTimeEvent({1, BUFF, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    Work(now, CALENDAR);
    Work(now + 3000, CALENDAR + 3);
    EXPECT_EQ(port.offered, std::vector<std::uint32_t>{BUFF});
    EXPECT_TRUE(Scheduled().empty());
    EXPECT_TRUE(Running().empty());

    port.refuse = false;
    player.Influences().AddTimeEvent({2, OTHER, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    Work(now + 3000, CALENDAR + 6);
    // The same event again (another channel's message twice): given again, listed once.
    player.Influences().AddTimeEvent({2, OTHER, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    Work(now + 1, CALENDAR + 6);
    EXPECT_EQ(port.offered, (std::vector<std::uint32_t>{BUFF, OTHER, OTHER})) << "a new event is worked at once";
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{2});
    // An event already over when it arrives is not kept.
    player.Influences().AddTimeEvent({3, BUFF, CALENDAR - 10, CALENDAR + 6}, CALENDAR + 6);
    EXPECT_TRUE(Scheduled().empty());
}

TEST_F(PlayerTimeEvents, ADeletedEventWaitsNoMoreAndItsInfluenceEndsAtTheNextWork)
{
    player.Influences().InitTimeEventList(
        {{1, BUFF, CALENDAR - 10, CALENDAR + 100}, {2, OTHER, CALENDAR + 50, CALENDAR + 200}}, CALENDAR);
    Work(now, CALENDAR);
    ASSERT_TRUE(Has(BUFF));

    player.Influences().DelGMEvent(2, BUFF);
    EXPECT_EQ(Scheduled(), std::vector<std::uint32_t>{2}) << "event and influence both match";
    player.Influences().DelGMEvent(2, OTHER);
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

    player.Influences().ReleaseDieInfluence();
    world.influences.Process(now);
    EXPECT_FALSE(Has(BUFF));
    EXPECT_EQ(Scheduled(), std::vector<std::uint32_t>{1});
    Work(now + 1, CALENDAR + 1);
    EXPECT_TRUE(Has(BUFF));
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{1});
}

TEST_F(PlayerTimeEvents, OutOfTheWorldNothingIsWorked)
{
    player.Influences().AddTimeEvent({1, BUFF, CALENDAR - 10, CALENDAR + 100}, CALENDAR);
    ASSERT_TRUE(grid.RemovePlayer(&player));
    Work(now, CALENDAR);
    EXPECT_TRUE(port.offered.empty());
    EXPECT_EQ(Scheduled(), std::vector<std::uint32_t>{1});
}

TEST_F(PlayerTimeEvents, TheFrameWorksTheListsByTheCalendarNow)
{
    player.Influences().AddTimeEvent({1, BUFF, 0, UINT64_MAX}, CALENDAR);
    player.Influences().ProcessInfluenceLists(now);
    EXPECT_TRUE(Has(BUFF));
    EXPECT_EQ(Running(), std::vector<std::uint32_t>{1});
}

// Monsters for bots on the real programs: a bot enters the meadow of map 1 where a regeneration group sends its
// rabbits out one by one and a goblin sentry keeps its post. It sees a rabbit spawn and monsters wander; a second bot
// whose character stands inside the sentry's sight is chased; it logs out, and the sentry walks back to its post.
#include <cmath>
#include <sstream>
#include <string>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "common/tests/TestConnection.h"
#include "tools/worldclient/MonsterWatch.h"

namespace
{
// The sample content's map 1 (data/Script/Resource/MonsterRegen1_0.txt, MonsterList.txt): the late rabbits of group 7
// and the sentry of group 8 (post without spread, sight 700, home range 100, never wanders) both lie in the sight of
// the watcher's place, which is 2,263 units from the post; the intruder's place is 566 units from it.
constexpr std::uint32_t RABBIT = 1001;
constexpr std::uint32_t SENTRY = 1013;
constexpr float POST_X = 10400.0f, POST_Y = 18400.0f;
constexpr float HOME_RANGE = 100.0f;
constexpr float WATCH_X = 8800.0f, WATCH_Y = 16800.0f;
constexpr float INTRUDER_X = 10000.0f, INTRUDER_Y = 18000.0f;

// The monsters a watch knows, for failure messages.
std::string Described(const monster::cMonsterWatch& watch)
{
    std::string text = std::to_string(watch.Monsters().size()) + " monsters in sight:";
    for (const auto& [id, seen] : watch.Monsters())
        text += " " + std::to_string(id) + "/" + std::to_string(seen.kind) + "@" + std::to_string(int(seen.x)) + "," +
                std::to_string(int(seen.y));
    return text;
}

float FromPost(float x, float y)
{
    return std::hypot(x - POST_X, y - POST_Y);
}

// Map 1's regeneration groups with the late rabbits of group 7 coming out one every 4 s from the start instead of
// every 20 s: the watcher, in the world within seconds, sees one spawn soon after it entered, whenever that was.
std::string QuickRabbits()
{
    std::istringstream lines(Shipped("MonsterRegen1_0.txt"));
    std::string out;
    bool late = false;
    std::uint32_t placed = 0;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("7 {", 0) == 0)
            late = true;
        else if (line.rfind("}", 0) == 0)
            late = false;
        else if (late)
        {
            // "\tmonster\tx\ty\tdirection\trespawn\t...": the respawn time follows the fifth tab.
            std::size_t start = 0;
            for (int field = 0; field < 5; ++field)
                start = line.find('\t', start) + 1;
            line.replace(start, line.find('\t', start) - start, std::to_string(4'000 * ++placed));
        }
        out += line + "\n";
    }
    EXPECT_EQ(placed, 12u) << "the late rabbits of group 7";
    return out;
}

class MonsterBotsRun : public WorldProgramsRun
{
protected:
    MonsterBotsRun()
    {
        mChannel = 8;
        // Players: a game master would enter hidden.
        mAccountLevels = {{"a", 3}, {"b", 3}};
        mContentFiles["MonsterRegen1_0.txt"] = QuickRabbits();
    }

    // Through the character screen into the world with a new character `name`, placed by `beforeChoice`.
    std::int32_t EnterWorld(const std::string& suffix, const std::u16string& name,
                            const std::function<void(std::int32_t)>& beforeChoice)
    {
        InWorld in = EnteredWorld(suffix, name, mChannel, beforeChoice);
        if (in.bot)
            mBots.push_back(std::move(in.bot));
        return in.characterIdx;
    }

    std::u16string Name(char16_t first) const
    {
        return TaggedName(std::u16string(1, first) + u"m");
    }

    std::vector<std::unique_ptr<cPreGameBot>> mBots;
};
} // namespace

TEST_F(MonsterBotsRun, ABotSeesMonstersSpawnAndWanderIsChasedAndTheMonsterWalksHome)
{
    using monster::eSeen;
    using monster::Event;
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));

    const std::int32_t watcher =
        EnterWorld("b", Name(u'W'), [](std::int32_t c) { PlaceCharacter(c, 1, WATCH_X, WATCH_Y); });
    ASSERT_GT(watcher, 0);
    ASSERT_EQ(mBots.size(), 1u);
    cWorldClient& eyes = mBots[0]->Client();
    monster::cMonsterWatch watch;

    // A rabbit of the late group appears in sight, and monsters walk about.
    std::uint32_t spawned = 0;
    ASSERT_TRUE(watch.WatchUntil(
        eyes,
        [&](const Event& e) {
            const monster::Seen* seen = watch.Find(e.monsterId);
            if (e.kind == eSeen::Appear && seen != nullptr && seen->kind == RABBIT)
                spawned = e.monsterId;
            return spawned != 0;
        },
        120'000))
        << eyes.LastError() << "; " << Described(watch);
    ASSERT_TRUE(watch.WatchUntil(eyes, [](const Event& e) { return e.kind == eSeen::Move; }, 60'000))
        << eyes.LastError() << "; " << Described(watch);

    // The sentry came into sight with the watcher's entry and stands at its post.
    std::uint32_t sentry = 0;
    for (const auto& [id, seen] : watch.Monsters())
        if (seen.kind == SENTRY)
            sentry = id;
    ASSERT_NE(sentry, 0u);
    EXPECT_LT(FromPost(watch.Find(sentry)->x, watch.Find(sentry)->y), 1.0f);

    // A character placed inside the sentry's sight is chased: it sees the sentry run at it, and so does the watcher.
    const std::int32_t intruder =
        EnterWorld("a", Name(u'I'), [](std::int32_t c) { PlaceCharacter(c, 1, INTRUDER_X, INTRUDER_Y); });
    ASSERT_GT(intruder, 0);
    ASSERT_EQ(mBots.size(), 2u);
    const ObjectKey intruderKey{eOBJECTTYPE_PLAYER, static_cast<std::uint32_t>(intruder)};
    const auto chasesIntruder = [&](const Event& e) {
        return e.kind == eSeen::Chase && e.monsterId == sentry && e.target == intruderKey;
    };
    monster::cMonsterWatch intruderWatch;
    ASSERT_TRUE(intruderWatch.WatchUntil(mBots[1]->Client(), chasesIntruder, 30'000))
        << mBots[1]->Client().LastError();
    float chaseX = 0.0f, chaseY = 0.0f;
    ASSERT_TRUE(watch.WatchUntil(
        eyes,
        [&](const Event& e) {
            chaseX = e.x;
            chaseY = e.y;
            return chasesIntruder(e);
        },
        30'000))
        << eyes.LastError() << "; " << Described(watch);
    EXPECT_GT(FromPost(chaseX, chaseY), 300.0f) << "the chase leads away from the post";

    // The intruder logs out: the sentry gives up and walks back into its home range around the post.
    mBots[1]->Client().Frames().Disconnect();
    Event home{};
    ASSERT_TRUE(watch.WatchUntil(
        eyes,
        [&](const Event& e) {
            home = e;
            return e.monsterId == sentry && e.kind == eSeen::Move;
        },
        60'000))
        << eyes.LastError() << "; " << Described(watch);
    EXPECT_LE(FromPost(home.x, home.y), HOME_RANGE * std::sqrt(2.0f));

    mBots[0]->Client().Frames().Disconnect();
    world.Signal(SIGTERM);
    EXPECT_EQ(world.Wait(std::chrono::seconds(180)), 0) << world.Console();
}

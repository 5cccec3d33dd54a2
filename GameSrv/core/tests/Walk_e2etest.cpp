// Two characters in the world through the real login server: one walks away out of the other's sight, then back
// past it and out of sight on the other side; the other sees it leave, come into sight, walk and leave again.
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/WalkKit.h"

namespace
{
class WalkRun : public WorldProgramsRun
{
protected:
    WalkRun()
    {
        mChannel = 6;
        // Players: a game master would enter hidden and not be seen.
        mAccountLevels = {{"a", 3}, {"b", 3}};
        // Characters walk at twice the shipped speed: the same way in half the time, still well inside the
        // server's tolerance for a client that is late by a loaded machine's delay.
        mContentFiles["statusextbase.txt"] = WithColumn(Shipped("statusextbase.txt"), "19\t", 3, "600");
    }

    // Account `suffix` through the login server and the character screen into the world with a new character.
    std::unique_ptr<cPreGameBot> Enter(const std::string& suffix, const std::u16string& name)
    {
        InWorld in = EnteredWorld(suffix, name, mChannel);
        if (in.bot)
            mCharacters.push_back(static_cast<std::uint32_t>(in.characterIdx));
        return std::move(in.bot);
    }

    std::vector<std::uint32_t> mCharacters;
};
} // namespace

TEST_F(WalkRun, AWalkerIsSeenComingWalkingAndLeaving)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));

    auto walkerBot = Enter("a", TaggedName(u"Wa"));
    ASSERT_TRUE(walkerBot) << world.Console();
    auto watcherBot = Enter("b", TaggedName(u"Wb"));
    ASSERT_TRUE(watcherBot) << world.Console();
    const std::uint32_t walkerIdx = mCharacters[0], watcherIdx = mCharacters[1];

    // Both stand at the new characters' place: each learns where the other stands from its appearance.
    // The walker's legs take as long as the server's walk at the character's own speed.
    ASSERT_TRUE(walkerBot->MoveSpeed());
    cWalkKit walker(walkerBot->Client(), 0.0f, 0.0f, *walkerBot->MoveSpeed());
    cWalkKit watcher(watcherBot->Client(), 0.0f, 0.0f);
    ASSERT_TRUE(walker.WaitUntil([&] { return walker.Others().contains(watcherIdx); }, 10'000));
    ASSERT_TRUE(watcher.WaitUntil([&] { return watcher.Others().contains(walkerIdx); }, 10'000));
    const auto seenWalker = watcher.Others().at(walkerIdx);
    const auto seenWatcher = walker.Others().at(watcherIdx);
    walker.Place(seenWalker.x, seenWalker.y);
    watcher.Place(seenWatcher.x, seenWatcher.y);
    const Vector2D start = walker.Position();

    // Away east, out of sight (two 1,600-unit cells and more), with a few legs.
    ASSERT_TRUE(walker.Walk({{start.x + 1200.0f, start.y}, {start.x + 2400.0f, start.y + 100.0f},
                             {start.x + 3600.0f, start.y}}))
        << "corrections: " << walker.Corrections();
    ASSERT_TRUE(watcher.WaitUntil([&] { return !watcher.Others().at(walkerIdx).inSight; }, 5'000));
    const auto away = watcher.Others().at(walkerIdx);
    EXPECT_GE(away.moves, 2u) << "the legs in sight were told";
    EXPECT_EQ(away.left, 1u);

    // Back west past the watcher and out of sight on the other side.
    ASSERT_TRUE(walker.Walk({{start.x, start.y - 100.0f}, {start.x - 3600.0f, start.y}}))
        << "corrections: " << walker.Corrections();
    ASSERT_TRUE(watcher.WaitUntil([&] { return watcher.Others().at(walkerIdx).left == 2; }, 5'000));
    const auto past = watcher.Others().at(walkerIdx);
    EXPECT_EQ(past.appeared, 2u) << "in the world, then into sight again";
    EXPECT_GT(past.moves, away.moves) << "the walk past was told";
    EXPECT_FALSE(past.inSight);
    EXPECT_EQ(walker.Corrections(), 0u);

    // Sitting and standing are answered.
    EXPECT_EQ(walker.Sit(true), 1);
    EXPECT_EQ(walker.Sit(false), 0);
    EXPECT_EQ(walker.Sit(false), -1) << "standing up while standing is refused";

    walkerBot->Client().Frames().Disconnect();
    watcherBot->Client().Frames().Disconnect();
    world.Signal(SIGTERM);
    EXPECT_EQ(world.Wait(std::chrono::seconds(180)), 0) << world.Console();
}

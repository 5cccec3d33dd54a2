// Two characters in the world through the real login server: one walks away out of the other's sight, then back
// past it and out of sight on the other side; the other sees it leave, come into sight, walk and leave again.
#include <arpa/inet.h>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/WalkKit.h"

namespace
{
class WalkRun : public WorldProgramsRun
{
protected:
    WalkRun() { mChannel = 6; }

    // Account `suffix` through the login server and the character screen into the world with a new character.
    std::unique_ptr<cPreGameBot> Enter(const std::string& suffix, const std::u16string& name)
    {
        auto login = std::make_unique<cLoginClient>(*mKeys, 10'000);
        if (!login->Connect(mLoginAddress) || !login->IdLogin(mAccount + suffix, mPasswords[suffix]))
            return nullptr;
        const auto reply = login->ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
        const auto result = reply ? reply->As<sLoginResult>() : std::nullopt;
        if (!result || result->code != 0 || !login->ChooseServer(1))
            return nullptr;
        const auto handOver = login->ReadHandOver();
        if (!handOver)
            return nullptr;
        mLogins.push_back(std::move(login));
        const std::string host = Dotted(handOver->address);
        cPreGameBot screen(mTable, result->loginIdx, result->memberIdx);
        if (!screen.Enter(host, handOver->port) || screen.Create(name, 0, 1000) != 0)
            return nullptr;
        const auto list = screen.List();
        if (!list || list->empty())
            return nullptr;
        const auto move = screen.Choose(mChannel, static_cast<std::uint32_t>(list->front().characterIdx));
        if (!move)
            return nullptr;
        auto bot = std::make_unique<cPreGameBot>(mTable, result->loginIdx, result->memberIdx);
        if (!bot->Enter(Dotted(move->address), move->port))
            return nullptr;
        const auto in = bot->GameIn(5);
        if (!in || in->result != 0)
            return nullptr;
        mCharacters.push_back(static_cast<std::uint32_t>(list->front().characterIdx));
        return bot;
    }
    static std::string Dotted(std::uint32_t address)
    {
        char text[INET_ADDRSTRLEN] = {};
        const in_addr addr{address};
        ::inet_ntop(AF_INET, &addr, text, sizeof(text));
        return text;
    }

    ScrambleTable mTable{};
    std::vector<std::unique_ptr<cLoginClient>> mLogins;
    std::vector<std::uint32_t> mCharacters;
};
} // namespace

TEST_F(WalkRun, AWalkerIsSeenComingWalkingAndLeaving)
{
    std::string error;
    const auto table = LoadScrambleTable(std::string(NYRA_SOURCE_DIR) + "/data/Script/PayloadScramble.txt", error);
    ASSERT_TRUE(table) << error;
    mTable = *table;
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", mService}));
    ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();
    ASSERT_TRUE(logtest::WaitUntil([&] { return LoginServerLogged("_RUNNING_S1_"); }, 60)) << world.Console();

    const std::string tag = std::to_string(::getpid() % 100000);
    auto walkerBot = Enter("a", u"Wa" + std::u16string(tag.begin(), tag.end()));
    ASSERT_TRUE(walkerBot) << world.Console();
    auto watcherBot = Enter("b", u"Wb" + std::u16string(tag.begin(), tag.end()));
    ASSERT_TRUE(watcherBot) << world.Console();
    const std::uint32_t walkerIdx = mCharacters[0], watcherIdx = mCharacters[1];

    // Both stand at the new characters' place: each learns where the other stands from its appearance.
    cWalkKit walker(walkerBot->Client(), 0.0f, 0.0f);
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

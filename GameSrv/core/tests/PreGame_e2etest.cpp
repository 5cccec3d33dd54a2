// Two scripted clients through the real login server into the world: log in with the cipher, choose the server,
// get handed over, pass the member check, create a character, see it listed, choose it (a server move back to the
// same channel), pass the member check again with the character, and enter the world, told its purse and its
// warehouse money; then log out.
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "common/tests/TestConnection.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/PreGameBot.h"

namespace
{
class PreGameRun : public WorldProgramsRun
{
protected:
    PreGameRun()
    {
        mChannel = 4;
        // Players: a game master would enter hidden and not be seen.
        mAccountLevels = {{"a", 3}, {"b", 3}};
    }

    // Through the character screen into the world with a new character named `name`; its index.
    std::int32_t EnterWorld(const std::string& suffix, const std::u16string& name,
                            const std::function<void(std::int32_t)>& beforeChoice = {})
    {
        InWorld in = EnteredWorld(suffix, name, mChannel, beforeChoice);
        if (in.bot)
            mBots.push_back(std::move(in.bot));
        return in.characterIdx;
    }

    std::vector<std::unique_ptr<cPreGameBot>> mBots;
};
} // namespace

TEST_F(PreGameRun, TwoClientsCreateChooseAndEnterTheWorldThroughTheLoginServer)
{
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", mService}));
    ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();
    ASSERT_TRUE(logtest::WaitUntil([&] { return LoginServerLogged("_RUNNING_S1_"); }, 60)) << world.Console();
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));

    const std::int32_t first = EnterWorld("a", TaggedName(u"Pa"), [](std::int32_t character) {
        cTestConnection gameDb{"NYRA_GAMEDB"};
        Execute(gameDb, "UPDATE TB_CHARACTER SET money = 2999999999, deposit_money = 678 WHERE character_idx = " +
                            std::to_string(character));
    });
    const std::int32_t second = EnterWorld("b", TaggedName(u"Pb"));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    ASSERT_EQ(mBots.size(), 2u);
    // Each entry tells the sums as they stand: the character itself changed them by nothing.
    struct Told
    {
        const std::optional<MsgMoneyNotice>& notice;
        std::uint8_t protocol;
        std::uint32_t sum;
    };
    const Told told[] = {{mBots[0]->Money(), NM_PLAYER_MONEY, 2999999999u},
                         {mBots[0]->WarehouseMoney(), NM_PLAYER_WAREHOUSE_MONEY, 678},
                         {mBots[1]->Money(), NM_PLAYER_MONEY, 0},
                         {mBots[1]->WarehouseMoney(), NM_PLAYER_WAREHOUSE_MONEY, 0}};
    for (const Told& test : told)
    {
        ASSERT_TRUE(test.notice) << int(test.protocol);
        EXPECT_EQ(test.notice->head.category, NM_PLAYER);
        EXPECT_EQ(test.notice->head.protocol, test.protocol);
        EXPECT_EQ(test.notice->sum, test.sum);
        EXPECT_EQ(test.notice->counterpartType, eOBJECTTYPE_PLAYER);
        EXPECT_EQ(test.notice->amount, 0);
    }
    // Both stand at the new characters' place: the first sees the second enter the world.
    EXPECT_TRUE(mBots[0]->SeesEntering(static_cast<std::uint32_t>(second)));

    // Logging out: the connection closes and the staged save writes the character's row.
    mBots[0]->Client().Frames().Disconnect();
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    const std::string saved = "SELECT map_idx FROM TB_CHARACTER WHERE character_idx = " + std::to_string(first) +
                              " AND map_idx = 1 AND pos_x BETWEEN 5800 AND 6200 AND level = 1 AND money = 2999999999";
    EXPECT_TRUE(WaitUntil([&] { return QueryRows(gameDb, saved) == 1; })) << world.Console();
    mBots[1]->Client().Frames().Disconnect();
    world.Signal(SIGTERM);
    EXPECT_EQ(world.Wait(std::chrono::seconds(180)), 0) << world.Console();
}

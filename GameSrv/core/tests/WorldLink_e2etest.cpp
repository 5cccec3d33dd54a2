// Gatehost, Chronicler and Worldhost as programs on loopback with the private database: the world server's channel
// reaches the login server over the link, a login client sees it in the server list with its load byte and is
// handed over to the world server, the collector stores the world server's start line, and on SIGTERM the login
// server hears the channel close and drops it.
#include <gtest/gtest.h>
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/UserProtocol.h"

namespace
{
using WorldLinkRun = WorldProgramsRun;
} // namespace

TEST_F(WorldLinkRun, TheLoginServerOffersTheWorldServerHandsClientsOverAndDropsItWhenItStops)
{
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", mService}));
    ASSERT_TRUE(world.WaitFor("Running the Server in Console mode.")) << world.Console();

    // The announcement is answered and the load level relayed: the channel runs in the login server's table.
    ASSERT_TRUE(logtest::WaitUntil([&] { return LoginServerLogged("_RUNNING_S1_"); }, 60)) << world.Console();
    EXPECT_TRUE(LoginServerLogged("_RUNABLE_"));
    EXPECT_TRUE(logtest::WaitUntil(
        [&] { return WorldServerLogged("To start from the GameProcess '" + mWorldAddress + ":14600'."); }, 30));

    auto client = LoggedIn("a");
    ASSERT_TRUE(client);
    std::optional<std::uint8_t> load;
    ASSERT_TRUE(logtest::WaitUntil([&] { return (load = ListedLoad(*client)) && *load != 0; }, 30));
    EXPECT_EQ(*load, 2); // running, few users
    ASSERT_TRUE(client->ChooseServer(1));
    EXPECT_EQ(client->ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT)->Code(), 0u);
    const auto handOver = client->ReadHandOver();
    ASSERT_TRUE(handOver);
    in_addr worldAddress{};
    ASSERT_EQ(::inet_pton(AF_INET, mWorldAddress.c_str(), &worldAddress), 1);
    EXPECT_EQ(handOver->address, worldAddress.s_addr); // first number in the low byte
    EXPECT_EQ(handOver->port, 14600);

    // The stop: the channel closes at once, the process ends after its end phase.
    world.Signal(SIGTERM);
    EXPECT_TRUE(logtest::WaitUntil([&] { return LoginServerLogged("_CLOSING_"); }, 60)) << world.Console();
    auto later = LoggedIn("b");
    ASSERT_TRUE(later);
    EXPECT_FALSE(ListedLoad(*later)) << "a stopped channel leaves its server off the list";
    EXPECT_EQ(world.Wait(std::chrono::seconds(180)), 0) << world.Console();
}

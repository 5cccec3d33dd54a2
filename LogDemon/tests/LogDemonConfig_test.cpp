/*
 * Feeds configuration text to the parser and checks both the values it returns and the texts it
 * refuses. The two addresses are required and come first; the ports follow in a fixed order and
 * fall back to defaults. Further lines set the peer networks and the link.
 */
#include "LogDemon/LogDemonConfig.h"

#include <gtest/gtest.h>


namespace
{
// The shortest text that parses: both address lines in their required order, to which the tests
// add their own lines.
const std::string kAddresses = "LOGDEMON_BROADCAST_SEND(IPv4): 10.0.0.255\nLOGDEMON_BROADCAST_RECV(IPv4): 10.0.0.5\n";

// A text and the three ports it must give; the name becomes part of the test's name, so it has to
// consist of letters and digits.
struct PortCase
{
    const char* name;
    std::string text;
    std::uint16_t login, game, log;
};

class PortsTest : public testing::TestWithParam<PortCase>
{
};

TEST_P(PortsTest, KeyOrderAndDefaults)
{
    const PortCase& c = GetParam();
    std::string error;
    auto config = cLogDemonConfig::Parse(c.text, error);
    // Stops here on a failed parse, since the checks below dereference the result.
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->broadcastSend, "10.0.0.255");
    EXPECT_EQ(config->broadcastRecv, "10.0.0.5");
    EXPECT_EQ(config->loginPort, c.login);
    EXPECT_EQ(config->gamePort, c.game);
    EXPECT_EQ(config->logPort, c.log);
}

// In MissingGamePort, LOGIN_PORT gives 1, then LOG_PORT stands where GAME_PORT is expected.
// Reading of ports ends there, so the log port is 15000 and not the 3 in the text.
INSTANTIATE_TEST_SUITE_P(
    Config, PortsTest,
    testing::Values(PortCase{"OnlyAddresses", kAddresses, 15002, 15004, 15000},
                    PortCase{"AllPorts", kAddresses + "LOGIN_PORT: 1\nGAME_PORT: 2\nLOG_PORT: 3\n", 1, 2, 3},
                    PortCase{"KeysWithoutCase", kAddresses + "login_port: 1\nGame_Port: 2\nlog_port: 3\n", 1, 2, 3},
                    // A different key ends the reading: this and every later port keep their defaults.
                    PortCase{"LogPortInPlaceOfLoginPort", kAddresses + "LOG_PORT: 3\nGAME_PORT: 2\n", 15002, 15004,
                             15000},
                    PortCase{"MissingGamePort", kAddresses + "LOGIN_PORT: 1\nLOG_PORT: 3\n", 1, 15004, 15000},
                    PortCase{"LinesAfterTheFifthIgnored",
                             kAddresses + "LOGIN_PORT: 1\nGAME_PORT: 2\nLOG_PORT: 3\nLOG_PORT: 9\n", 1, 2, 3}),
    [](const testing::TestParamInfo<PortCase>& info) { return info.param.name; });

TEST(LogDemonConfig, RequiredAddressesAndBadValuesFail)
{
    const char* bad[] = {
        "",
        "LOGDEMON_BROADCAST_RECV(IPv4): 10.0.0.5\nLOGDEMON_BROADCAST_SEND(IPv4): 10.0.0.255\n", // order
        "LOGDEMON_BROADCAST_SEND(IPv4): 10.0.0.255\n",                                         // second missing
        "LOGDEMON_BROADCAST_SEND(IPv4):\nLOGDEMON_BROADCAST_RECV(IPv4): 10.0.0.5\n",           // no value
    };
    // Each refusal must also leave a message in the error text.
    for (const char* text : bad)
    {
        std::string error;
        EXPECT_FALSE(cLogDemonConfig::Parse(text, error)) << text;
        EXPECT_FALSE(error.empty());
    }
    // A port must be a whole number from 1 to 65535: these are the values just outside both ends,
    // one with letters behind the digits and a negative one.
    for (const char* port : {"0", "65536", "12ab", "-5"})
    {
        std::string error;
        EXPECT_FALSE(cLogDemonConfig::Parse(kAddresses + "LOGIN_PORT: " + port + "\n", error)) << port;
    }
}

TEST(LogDemonConfig, PeerNetworksLine)
{
    std::string error;
    auto config = cLogDemonConfig::Parse(kAddresses + "LOGIN_PORT: 1\nPEER_NETWORKS: 10.0.0.0/8, 127.0.0.1\n", error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->peerNetworks, "10.0.0.0/8, 127.0.0.1");
    EXPECT_EQ(config->gamePort, 15004); // the line ends the ports like any other key
    // A network that can't be read fails the whole parse instead of being dropped.
    EXPECT_FALSE(cLogDemonConfig::Parse(kAddresses + "PEER_NETWORKS: nowhere\n", error));
}

// The link lines may follow the addresses directly, with no port line between; a limit of 0
// origins is refused.
TEST(LogDemonConfig, LinkSettingsLines)
{
    std::string error;
    auto config = cLogDemonConfig::Parse(kAddresses + "LINK_KEY_FILE: /k\nLINK_ORIGINS: 100\n", error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->link.keyFile, "/k");
    EXPECT_EQ(config->link.maxOrigins, 100u);
    EXPECT_FALSE(cLogDemonConfig::Parse(kAddresses + "LINK_ORIGINS: 0\n", error));
}

// The port line is 414 characters long. Its value ends at the blank after the 1, and the rest must
// be dropped up to the line break, or the leftover would be taken for the next key and GAME_PORT
// would keep its default.
TEST(LogDemonConfig, LongLineIsNotCarriedIntoTheNext)
{
    std::string error;
    auto config = cLogDemonConfig::Parse(kAddresses + "LOGIN_PORT: 1 " + std::string(400, 'x') + "\nGAME_PORT: 2\n",
                                         error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->loginPort, 1);
    EXPECT_EQ(config->gamePort, 2);
}

} // namespace

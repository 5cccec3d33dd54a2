/*
 * Checks how ReadGameSrvConfig turns the text of a settings file into a GameSrvConfig, with no
 * real file involved. Most tests append their own tail to a shared head that holds the required
 * keys, pass it through one helper and compare the result code, the key named on failure and the
 * stored values. The required keys and the billing and port lines are read in strict order, while
 * settings such as the peer networks or the connection limit may stand elsewhere in the section.
 * Settings that hold one bounded number share a table-driven check.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <span>
#include <sstream>

#include "GameSrv/core/process/GameSrvConfig.h"

namespace
{
// The section named Other comes first with SERVER_NO 9, so a reader that took the first section
// instead of the matching one would show up as serverNo 9 rather than 1. The wanted name is in
// lower case while Read asks for "GameServer", which makes each use of this text a check of the
// caseless match as well. It ends at the firewall line, the last required key, so a test's tail
// starts exactly where the optional lines begin.
const char* const HEAD = "SERVICE_NAME: Other\n"
                         "SERVER_NO: 9\n"
                         "SERVICE_NAME: gameserver\n"
                         "SERVER_NO: 1\n"
                         "CHANNEL_NO: 2\n"
                         "GAME_SERVER_ADDRESS(IPv4): 10.0.0.5\n"
                         "GAME_BROADCAST_RECV(IPv4): 10.0.0.6\n"
                         "GAME_BROADCAST_SEND(IPv4): 10.0.0.255\n"
                         "GAME_FIREWALL(IPv4): 203.0.113.7\n";

// Copies the failed key out on success too, so a caller can also check that it stays empty when
// the result is OK.
eConfigResult Read(const std::string& text, GameSrvConfig& config, std::string* failed = nullptr)
{
    std::istringstream file(text);
    std::string failedKey;
    eConfigResult result = ReadGameSrvConfig(file, "GameServer", config, failedKey);
    if (failed != nullptr)
        *failed = failedKey;
    return result;
}

// A number setting after the head: the value read, or the key named as the one that failed.
struct NumberCase
{
    std::string tail;
    eConfigResult result;
    // Compared only when the result is OK; the 0 in the refused rows is a filler.
    std::uint32_t value;
};

// The member pointer picks the field to compare, so one loop serves settings of the same type. It
// returns void because ASSERT_EQ needs that; a wrong result code leaves the loop, and the
// remaining rows are not tried.
void ExpectNumberSetting(std::span<const NumberCase> cases, const char* key, std::uint32_t GameSrvConfig::*setting)
{
    for (const NumberCase& c : cases)
    {
        // The rows share the same assertion lines, so the trace is what tells which tail failed.
        SCOPED_TRACE(c.tail);
        // A new config for each row, so that a row without the setting sees the default and not
        // the value of the row before.
        GameSrvConfig config;
        std::string failed;
        ASSERT_EQ(Read(std::string(HEAD) + c.tail, config, &failed), c.result);
        if (c.result == eConfigResult::OK)
        {
            EXPECT_EQ(config.*setting, c.value);
        }
        else
        {
            EXPECT_EQ(failed, key);
        }
    }
}
} // namespace

TEST(GameSrvConfig, FullSectionFoundWithoutCaseAndReadInOrder)
{
    GameSrvConfig config;
    ASSERT_EQ(Read(std::string(HEAD) + "game_billing(ipv4): 10.1.1.1 7000\nLOGIN_PORT: 16002\nGAME_PORT: "
                                       "16004\nLOG_PORT: 81000\n",
                   config),
              eConfigResult::OK);
    EXPECT_EQ(config.serverNo, 1);
    EXPECT_EQ(config.channelNo, 2);
    EXPECT_EQ(config.serverAddress, "10.0.0.5");
    EXPECT_EQ(config.broadcastRecv, "10.0.0.6");
    EXPECT_EQ(config.broadcastSend, "10.0.0.255");
    EXPECT_EQ(config.firewall, "203.0.113.7");
    EXPECT_EQ(config.billingAddress, "10.1.1.1");
    EXPECT_EQ(config.billingPort, 7000);
    EXPECT_EQ(config.loginPort, 16002);
    EXPECT_EQ(config.gamePort, 16004);
    // 81000 - 65536 = 15464 is what remains.
    EXPECT_EQ(config.logPort, 81000 & 0xFFFF); // ports keep the low 16 bits
}

// The billing line and the three ports are read as a chain: the first one that is not in its place
// stops it, and later ones keep their defaults even if present. In the second row LOGIN_PORT is
// missing, so GAME_PORT: 1 is passed over and gamePort stays 15004.
TEST(GameSrvConfig, OptionalKeysEndTheReadingAndKeepTheirDefaults)
{
    struct Case
    {
        const char* what;
        const char* tail;
        const char* billing;
        std::uint16_t loginPort, gamePort, logPort;
    } cases[] = {
        {"section ends after the firewall", "", "0.0.0.0", 15002, 15004, 15000},
        {"LOGIN_PORT missing, later keys present", "GAME_BILLING(IPv4): 1.2.3.4 5\nGAME_PORT: 1\nLOG_PORT: 2\n",
         "1.2.3.4", 15002, 15004, 15000},
        {"a blank line ends the reading", "\nGAME_BILLING(IPv4): 1.2.3.4 5\n", "0.0.0.0", 15002, 15004, 15000},
        {"LOG_PORT missing", "GAME_BILLING(IPv4): 0.0.0.0 0\nLOGIN_PORT: 1\nGAME_PORT: 2\n", "0.0.0.0", 1, 2,
         15000},
    };
    for (const Case& c : cases)
    {
        GameSrvConfig config;
        ASSERT_EQ(Read(std::string(HEAD) + c.tail, config), eConfigResult::OK) << c.what;
        EXPECT_EQ(config.billingAddress, c.billing) << c.what;
        EXPECT_EQ(config.loginPort, c.loginPort) << c.what;
        EXPECT_EQ(config.gamePort, c.gamePort) << c.what;
        EXPECT_EQ(config.logPort, c.logPort) << c.what;
    }
}

// A required key counts as missing also when its value touches the colon, when a blank line comes
// before it, or when it has no value. If no section matches, there is no key to blame and the
// failed key stays empty.
TEST(GameSrvConfig, RequiredKeysMustStandInTheirPlace)
{
    struct Case
    {
        const char* text;
        eConfigResult result;
        const char* failedKey;
    } cases[] = {
        {"SERVICE_NAME: GameServer\nSERVER_NO:1\n", eConfigResult::MISSING_KEY, "SERVER_NO:"},
        {"SERVICE_NAME: GameServer\nSERVER_NO: 1\n\nCHANNEL_NO: 2\n", eConfigResult::MISSING_KEY, "CHANNEL_NO:"},
        {"SERVICE_NAME: GameServer\nSERVER_NO: 1\nCHANNEL_NO:\n", eConfigResult::MISSING_KEY, "CHANNEL_NO:"},
        {"SERVICE_NAME: OtherServer\nSERVER_NO: 1\n", eConfigResult::NO_SECTION, ""},
        {"SERVICE_NAME:\n", eConfigResult::NO_SECTION, ""},
    };
    for (const Case& c : cases)
    {
        GameSrvConfig config;
        std::string failed;
        EXPECT_EQ(Read(c.text, config, &failed), c.result) << c.text;
        EXPECT_EQ(failed, c.failedKey) << c.text;
    }
}

TEST(GameSrvConfig, OverlongAddressIsRefusedNotCut)
{
    std::string text = std::string(HEAD);
    // 11 is the length of the address replaced. The 260 characters are one too many; the 259 put
    // in below are still accepted, which pins the limit from both sides.
    text.replace(text.find("203.0.113.7"), 11, std::string(260, 'a'));
    GameSrvConfig config;
    std::string failed;
    EXPECT_EQ(Read(text, config, &failed), eConfigResult::VALUE_TOO_LONG);
    EXPECT_EQ(failed, "GAME_FIREWALL(IPv4):");
    text.replace(text.find(std::string(260, 'a')), 260, std::string(259, 'a'));
    EXPECT_EQ(Read(text, config), eConfigResult::OK);
}

// Leading blanks and a sign are accepted, reading stops at the first character that is not a
// digit, text without digits gives 0, and a number too large is clamped instead of wrapping.
TEST(GameSrvConfig, NumbersReadLikeTheDecimalConversion)
{
    EXPECT_EQ(ParseConfigNumber("  -12x"), -12);
    EXPECT_EQ(ParseConfigNumber("+7"), 7);
    EXPECT_EQ(ParseConfigNumber("abc"), 0);
    EXPECT_EQ(ParseConfigNumber("99999999999"), INT32_MAX);
}

// Unlike the ports, this line is found even behind a blank line, and the last of several wins. The
// search stops at the next SERVICE_NAME, so another section's networks are not picked up. A line
// with an empty list or a malformed network is an error, and peerNetworks then stays empty.
TEST(GameSrvConfig, PeerNetworksLineAnywhereInTheSectionAfterTheRequiredKeys)
{
    struct Case
    {
        std::string tail;
        eConfigResult result;
        std::string networks;
    } cases[] = {
        {"LOGIN_PORT: 1\nGAME_PORT: 2\nLOG_PORT: 3\nPEER_NETWORKS: 10.0.0.0/8, 192.168.1.0/24\n", eConfigResult::OK,
         "10.0.0.0/8, 192.168.1.0/24"},
        {"PEER_NETWORKS: 10.1.0.0/16\nLOGIN_PORT: 1\n", eConfigResult::OK, "10.1.0.0/16"},
        {"\nPEER_NETWORKS: 10.1.0.0/16\nPEER_NETWORKS: 172.16.0.0/12\n", eConfigResult::OK, "172.16.0.0/12"},
        {"SERVICE_NAME: Next\nPEER_NETWORKS: 10.1.0.0/16\n", eConfigResult::OK, ""},
        {"", eConfigResult::OK, ""},
        {"PEER_NETWORKS:\n", eConfigResult::BAD_NETWORKS, ""},
        {"PEER_NETWORKS: ,\n", eConfigResult::BAD_NETWORKS, ""},
        {"LOG_PORT: 3\nPEER_NETWORKS: 10.0.0/8\n", eConfigResult::BAD_NETWORKS, ""},
    };
    for (const Case& c : cases)
    {
        GameSrvConfig config;
        std::string failed;
        EXPECT_EQ(Read(std::string(HEAD) + c.tail, config, &failed), c.result) << c.tail;
        EXPECT_EQ(config.peerNetworks, c.networks) << c.tail;
        EXPECT_EQ(failed, c.result == eConfigResult::OK ? "" : "PEER_NETWORKS:") << c.tail;
    }
}

TEST(GameSrvConfig, OperatorNetworksLineAndLoopbackWithoutIt)
{
    const std::string ports = "GAME_BILLING(IPv4): 0.0.0.0 0\nLOGIN_PORT: 1\nGAME_PORT: 2\nLOG_PORT: 3\n";
    auto address = [](const char* text) {
        sockaddr_in out{};
        out.sin_family = AF_INET;
        inet_pton(AF_INET, text, &out.sin_addr);
        return out;
    };
    GameSrvConfig absent;
    ASSERT_EQ(Read(std::string(HEAD) + ports, absent), eConfigResult::OK);
    EXPECT_TRUE(absent.operatorAllow.Allows(address("127.0.0.1")));
    EXPECT_FALSE(absent.operatorAllow.Allows(address("10.0.0.9")));

    GameSrvConfig listed;
    ASSERT_EQ(Read(std::string(HEAD) + ports + "OPERATOR_ALLOW: 10.0.0.0/24, 192.168.1.7\n", listed), eConfigResult::OK);
    EXPECT_TRUE(listed.operatorAllow.Allows(address("10.0.0.9")));
    EXPECT_TRUE(listed.operatorAllow.Allows(address("192.168.1.7")));
    EXPECT_FALSE(listed.operatorAllow.Allows(address("127.0.0.1")));

    GameSrvConfig bad;
    std::string failed;
    EXPECT_EQ(Read(std::string(HEAD) + ports + "OPERATOR_ALLOW: 10.0.0.0/33\n", bad, &failed), eConfigResult::BAD_NETWORKS);
    EXPECT_EQ(failed, "OPERATOR_ALLOW:");
}

// A missing line gives 5000, but a line with 0, with no value or with 1000001 is an error and does
// not fall back to that default. The last of two lines wins, and a bad value in the following
// section does no harm.
TEST(GameSrvConfig, MaxConnectionsLineAnywhereAfterTheRequiredKeys)
{
    const std::string ports = "GAME_BILLING(IPv4): 0.0.0.0 0\nLOGIN_PORT: 1\nGAME_PORT: 2\nLOG_PORT: 3\n";
    const NumberCase cases[] = {
        {ports, eConfigResult::OK, 5'000},
        {ports + "MAX_CONNECTIONS: 12\n", eConfigResult::OK, 12},
        {"MAX_CONNECTIONS: 40\n", eConfigResult::OK, 40}, // in place of the billing line: the ports keep defaults
        {ports + "MAX_CONNECTIONS: 12\nMAX_CONNECTIONS: 13\n", eConfigResult::OK, 13},
        {ports + "MAX_CONNECTIONS: 0\n", eConfigResult::BAD_LIMIT, 0},
        {ports + "MAX_CONNECTIONS: 1000001\n", eConfigResult::BAD_LIMIT, 0},
        {ports + "MAX_CONNECTIONS:\n", eConfigResult::BAD_LIMIT, 0},
        {ports + "SERVICE_NAME: Next\nMAX_CONNECTIONS: 0\n", eConfigResult::OK, 5'000}, // another section's
    };
    ExpectNumberSetting(cases, "MAX_CONNECTIONS:", &GameSrvConfig::maxConnections);
}

// The rate must be a whole number: 10x is refused here, although ParseConfigNumber alone would
// stop at the x and give 10. The rows at 0, 1, 600 and 601 hold both ends of the range.
TEST(GameSrvConfig, PvPClockRateFromOneToSixHundred)
{
    const std::string ports = "GAME_BILLING(IPv4): 0.0.0.0 0\nLOGIN_PORT: 1\nGAME_PORT: 2\nLOG_PORT: 3\n";
    const NumberCase cases[] = {
        {ports, eConfigResult::OK, 1},
        {ports + "PVP_CLOCK_RATE: 1\n", eConfigResult::OK, 1},
        {"PVP_CLOCK_RATE: 600\n", eConfigResult::OK, 600},
        {ports + "PVP_CLOCK_RATE: 0\n", eConfigResult::BAD_CLOCK_RATE, 0},
        {ports + "PVP_CLOCK_RATE: 601\n", eConfigResult::BAD_CLOCK_RATE, 0},
        {ports + "PVP_CLOCK_RATE: -5\n", eConfigResult::BAD_CLOCK_RATE, 0},
        {ports + "PVP_CLOCK_RATE: 10x\n", eConfigResult::BAD_CLOCK_RATE, 0},
        {ports + "PVP_CLOCK_RATE: 99999999999\n", eConfigResult::BAD_CLOCK_RATE, 0},
        {ports + "PVP_CLOCK_RATE:\n", eConfigResult::BAD_CLOCK_RATE, 0},
    };
    ExpectNumberSetting(cases, "PVP_CLOCK_RATE:", &GameSrvConfig::pvpClockRate);
}

// The default 0 can be told apart from a configured count, since a written 0 is refused. The tails
// have no port lines, so the setting is also found directly after the firewall line.
TEST(GameSrvConfig, MonsterDecidersFromOneToSixtyFour)
{
    const NumberCase cases[] = {
        {"", eConfigResult::OK, 0},
        {"MONSTER_DECIDERS: 1\n", eConfigResult::OK, 1},
        {"MONSTER_DECIDERS: 64\n", eConfigResult::OK, 64},
        {"MONSTER_DECIDERS: 0\n", eConfigResult::BAD_DECIDERS, 0},
        {"MONSTER_DECIDERS: 65\n", eConfigResult::BAD_DECIDERS, 0},
        {"MONSTER_DECIDERS: 4 4\n", eConfigResult::BAD_DECIDERS, 0},
        {"MONSTER_DECIDERS: four\n", eConfigResult::BAD_DECIDERS, 0},
    };
    ExpectNumberSetting(cases, "MONSTER_DECIDERS:", &GameSrvConfig::monsterDeciders);
}

TEST(GameSrvConfig, LinkSettingsAmongTheOptionalLines)
{
    GameSrvConfig config;
    ASSERT_EQ(Read(std::string(HEAD) + "LINK_ORIGINS: 64\nLINK_KEY_FILE: /etc/nyra/link.key\n", config),
              eConfigResult::OK);
    EXPECT_EQ(config.link.maxOrigins, 64u);
    EXPECT_EQ(config.link.keyFile, "/etc/nyra/link.key");
    std::string failed;
    EXPECT_EQ(Read(std::string(HEAD) + "LINK_ORIGINS: 3\n", config, &failed), eConfigResult::BAD_LINK);
    // Only looks for the key within the text, so the reader may report more than the bare key
    // here.
    EXPECT_NE(failed.find("LINK_ORIGINS:"), std::string::npos);
}

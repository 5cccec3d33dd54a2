/*
 * Feeds configuration text to cLoginConfig::Parse and checks the resulting settings, or the
 * refusal with an error message. Three address lines are required and come first; the tests append
 * optional lines to that common head and compare what changed with the defaults. The operator list
 * is tested by asking whether given addresses are allowed, not by looking at how it is stored.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "LoginSrv/LoginConfig.h"

namespace
{
// Three different addresses, so a mix-up between the fields would show. The final newline lets
// tests append further lines directly.
const std::string kHead = "LOGIN_SERVER_ADDRESS(IPv4): 127.0.0.1\n"
                          "LOGIN_BROADCAST_RECV(IPv4): 127.0.0.2\n"
                          "LOGIN_BROADCAST_SEND(IPv4): 127.0.0.3\n";

sLoginConfig Parse(const std::string& text)
{
    std::string error;
    auto config = cLoginConfig::Parse(text, error);
    EXPECT_TRUE(config) << error;
    return config.value_or(sLoginConfig{});
}

// Fills in the address alone; family and port stay zero, so the Allows checks rest on the IP
// address.
sockaddr_in Ip(const char* text)
{
    sockaddr_in address{};
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}
} // namespace

TEST(LoginConfig, ThreeLinesKeepEveryDefault)
{
    const sLoginConfig config = Parse(kHead);
    EXPECT_EQ(config.serverAddress, "127.0.0.1");
    EXPECT_EQ(config.broadcastRecv, "127.0.0.2");
    EXPECT_EQ(config.broadcastSend, "127.0.0.3");
    EXPECT_EQ(config.loginPort, 15002);
    EXPECT_EQ(config.gamePort, 15004);
    EXPECT_EQ(config.logPort, 15000);
    EXPECT_FALSE(config.gameLoginCheck);
    EXPECT_TRUE(config.operatorAllow.Allows(Ip("127.0.0.1")));
    EXPECT_FALSE(config.operatorAllow.Allows(Ip("10.0.0.1")));
    EXPECT_EQ(config.maxConnections, 5'000u);
    // MAX_CONNECTIONS is accepted straight after LOGIN_PORT, without the other port lines and in
    // lower case.
    EXPECT_EQ(Parse(kHead + "LOGIN_PORT: 16002\nmax_connections: 300\n").maxConnections, 300u);
}

TEST(LoginConfig, LinkSettingsLines)
{
    const sLoginConfig config = Parse(kHead + "LINK_ORIGINS: 99\nLINK_KEY_FILE: /k\n");
    EXPECT_EQ(config.link.maxOrigins, 99u);
    EXPECT_EQ(config.link.keyFile, "/k");
    std::string error;
    // A key that is present with an empty value is an error, unlike a key that is left out.
    EXPECT_FALSE(cLoginConfig::Parse(kHead + "LINK_KEY_FILE:\n", error));
}

TEST(LoginConfig, OptionalLinesInOrderAnyCase)
{
    const sLoginConfig config = Parse(kHead + "login_port: 16002\nGAME_PORT:\t16004\nLOG_PORT: 16000\nGAME_LOGIN_CHECK: 1\n");
    EXPECT_EQ(config.loginPort, 16002);
    EXPECT_EQ(config.gamePort, 16004);
    EXPECT_EQ(config.logPort, 16000);
    EXPECT_TRUE(config.gameLoginCheck);

    // A key out of its place stops the reading: all four keep their defaults.
    const sLoginConfig skipped = Parse(kHead + "GAME_PORT: 16004\nLOG_PORT: 16000\nGAME_LOGIN_CHECK: 1\n");
    EXPECT_EQ(skipped.gamePort, 15004);
    EXPECT_EQ(skipped.logPort, 15000);
    EXPECT_FALSE(skipped.gameLoginCheck);

    // The flag is on for 1, not for any nonzero number: 2 is off. 65537 is on, which fits a value
    // cut to 16 bits (65537 - 65536 = 1). Text that is no number reads as off and does not fail
    // the parse, unlike a bad port.
    const struct
    {
        const char* value;
        bool on;
    } checks[] = {{"1", true}, {"2", false}, {"0", false}, {"65537", true}, {"x", false}};
    for (const auto& c : checks)
        EXPECT_EQ(Parse(kHead + "LOGIN_PORT: 1\nGAME_PORT: 2\nLOG_PORT: 3\nGAME_LOGIN_CHECK: " + c.value + "\n")
                      .gameLoginCheck,
                  c.on)
            << c.value;
}

TEST(LoginConfig, RequiredLinesAndBadPortsFail)
{
    // The first four texts break the head: empty, one line short, two lines swapped, and a blank
    // line in front. The others have a valid head and one bad optional value each, among them a
    // prefix longer than 32 bits and connection limits of 0 and 1000001.
    const std::string bad[] = {
        "",
        "LOGIN_SERVER_ADDRESS(IPv4): 127.0.0.1\nLOGIN_BROADCAST_RECV(IPv4): 127.0.0.2\n",
        "LOGIN_SERVER_ADDRESS(IPv4): 127.0.0.1\nLOGIN_BROADCAST_SEND(IPv4): 1\nLOGIN_BROADCAST_RECV(IPv4): 1\n",
        "\nLOGIN_SERVER_ADDRESS(IPv4): 127.0.0.1\nLOGIN_BROADCAST_RECV(IPv4): 1\nLOGIN_BROADCAST_SEND(IPv4): 1\n",
        kHead + "LOGIN_PORT: 70000\n",
        kHead + "LOGIN_PORT: -1\n",
        kHead + "OPERATOR_ALLOW: 10.0.0.0/33\n",
        kHead + "PEER_NETWORKS: nowhere\n",
        kHead + "MAX_CONNECTIONS: 0\n",
        kHead + "MAX_CONNECTIONS: 1000001\n",
        kHead + "MAX_CONNECTIONS: many\n",
    };
    for (const std::string& text : bad)
    {
        std::string error;
        EXPECT_FALSE(cLoginConfig::Parse(text, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(LoginConfig, OperatorAllowList)
{
    const sLoginConfig config = Parse(kHead + "OPERATOR_ALLOW: 10.1.0.0/16,192.168.5.7\n");
    EXPECT_TRUE(config.operatorAllow.Allows(Ip("10.1.200.3")));
    EXPECT_TRUE(config.operatorAllow.Allows(Ip("192.168.5.7")));
    EXPECT_FALSE(config.operatorAllow.Allows(Ip("192.168.5.8")));
    EXPECT_FALSE(config.operatorAllow.Allows(Ip("127.0.0.1"))); // the list replaces the loopback default
}

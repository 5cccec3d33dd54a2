/*
 * Checks how cAgentConfig turns configuration text into settings and which texts it rejects.
 * Section and Entries produce well-formed pieces, and the tests join them with optional or broken
 * lines and hand the result to Parse. One test goes through Load and a real file instead. A
 * failure is expected to return nothing and, where the tests look at it, to leave a message in
 * `error`.
 */
#include "AgentDemon/AgentConfig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace
{
// Produces the required lines of one section. The text ends with a newline, so optional lines and
// then server entries can be appended directly.
std::string Section(const std::string& name, const std::string& address = "127.0.0.1")
{
    return "SERVICE_NAME: " + name + "\n" + "AGENT_DEMON_ADDRESS(IPv4): " + address +
           "\n"
           "AGENT_BROADCAST_ADDRESS(IPv4): 127.0.0.255\n"
           "LOGIN_PORT: 16002\n"
           "GAME_PORT: 16004\n"
           "LOG_PORT: 16000\n";
}

std::string Entries(int count, const std::string& prefix = "Server")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "MANAGE_SERVER: " + prefix + std::to_string(i) + " 10.0.0." + std::to_string(i) + "\n";
    return text;
}

// Only the address is filled in; port and family stay zero.
bool Allows(const sAgentConfig& config, const char* address)
{
    sockaddr_in parsed{};
    inet_pton(AF_INET, address, &parsed.sin_addr);
    return config.operatorAllow.Allows(parsed);
}
} // namespace

// Two sections with different values in one text show that nothing leaks from one into the other.
TEST(AgentConfig, ReadsOnlyTheSectionOfItsOwnName)
{
    const std::string text = Section("AgentDemon", "10.1.1.1") + Entries(2, "First") +
                             "SERVICE_NAME: SecondAgent\n"
                             "AGENT_DEMON_ADDRESS(IPv4): 10.2.2.2\n"
                             "AGENT_BROADCAST_ADDRESS(IPv4): host.example\n"
                             "LOGIN_PORT: 1\n"
                             "GAME_PORT: 2\n"
                             "LOG_PORT: 65535\n" +
                             Entries(3, "Second");
    std::string error;
    // Written in lower case on purpose: the section is called SecondAgent, so the lookup has to
    // ignore letter case.
    const auto second = cAgentConfig::Parse(text, "secondagent", error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->address, "10.2.2.2");
    EXPECT_EQ(second->broadcastAddress, "host.example");
    EXPECT_EQ(second->loginPort, 1);
    EXPECT_EQ(second->gamePort, 2);
    EXPECT_EQ(second->logPort, 65535);
    ASSERT_EQ(second->managed.size(), 3u);
    EXPECT_EQ(second->managed[0].name, "Second1");
    EXPECT_EQ(second->managed[2].address, "10.0.0.3");

    // The first section's list ends where the next section begins.
    const auto first = cAgentConfig::Parse(text, "AgentDemon", error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->address, "10.1.1.1");
    ASSERT_EQ(first->managed.size(), 2u);
    EXPECT_EQ(first->managed[1].name, "First2");

    // A name without a section is a failure, not a fallback to the first section.
    EXPECT_FALSE(cAgentConfig::Parse(text, "ThirdAgent", error));
}

// Entries 11 and 12 are dropped without an error, and so is the garbage behind them. The same
// garbage within the first ten would be a malformed entry, so this shows that reading stops after
// the tenth.
TEST(AgentConfig, KeepsTheFirstTenEntriesInFileOrder)
{
    std::string error;
    const auto config =
        cAgentConfig::Parse(Section("AgentDemon") + Entries(12) + "garbage after the tenth", "AgentDemon", error);
    ASSERT_TRUE(config) << error;
    ASSERT_EQ(config->managed.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(config->managed[i].name, "Server" + std::to_string(i + 1));
}

TEST(AgentConfig, EntriesEndWithTheFileWhateverItsLastLineEnd)
{
    std::string error;
    for (const std::string& tail : {std::string("\n"), std::string(""), std::string("\r\n\n\n")})
    {
        std::string entries = Entries(3);
        // Removes the newline that Entries put at the end, so that each tail alone decides how the
        // file ends: with a line feed, with nothing, or with a carriage return and blank lines.
        entries.pop_back();
        const auto config = cAgentConfig::Parse(Section("AgentDemon") + entries + tail, "AgentDemon", error);
        ASSERT_TRUE(config) << error;
        ASSERT_EQ(config->managed.size(), 3u);
        EXPECT_EQ(config->managed[2].address, "10.0.0.3");
    }
    // A section without any server entry is valid and gives an empty list.
    const auto none = cAgentConfig::Parse(Section("AgentDemon"), "AgentDemon", error);
    ASSERT_TRUE(none) << error;
    EXPECT_TRUE(none->managed.empty());
}

// Covers the default and an explicit list, with a network and a single address in the latter.
TEST(AgentConfig, OperatorAllowListDefaultsToLoopback)
{
    std::string error;
    const auto plain = cAgentConfig::Parse(Section("AgentDemon") + Entries(1), "AgentDemon", error);
    ASSERT_TRUE(plain) << error;
    EXPECT_TRUE(Allows(*plain, "127.0.0.1"));
    EXPECT_FALSE(Allows(*plain, "10.0.0.7"));

    const auto listed = cAgentConfig::Parse(
        Section("AgentDemon") + "OPERATOR_ALLOW: 10.0.0.0/24,192.168.1.5\n" + Entries(1), "AgentDemon", error);
    ASSERT_TRUE(listed) << error;
    EXPECT_TRUE(Allows(*listed, "10.0.0.7"));
    EXPECT_TRUE(Allows(*listed, "192.168.1.5"));
    EXPECT_FALSE(Allows(*listed, "192.168.1.6"));
    // An explicit list replaces the default rather than adding to it: loopback is refused unless
    // it is listed.
    EXPECT_FALSE(Allows(*listed, "127.0.0.1"));
    // The optional line before the entries is not mistaken for one of them.
    EXPECT_EQ(listed->managed.size(), 1u);
}

// Each case departs from a valid section in one respect, and `what` names it when an expectation
// fails.
TEST(AgentConfig, MalformedSectionsFail)
{
    // The required lines are kept apart here so that a case can leave out or replace a single one
    // of them.
    const std::string head = "SERVICE_NAME: AgentDemon\n";
    const std::string address = "AGENT_DEMON_ADDRESS(IPv4): 127.0.0.1\n";
    const std::string broadcast = "AGENT_BROADCAST_ADDRESS(IPv4): 127.0.0.1\n";
    const std::string ports = "LOGIN_PORT: 1\nGAME_PORT: 2\nLOG_PORT: 3\n";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"no section", Section("Other")},
        {"missing key", head + address + ports},
        {"misnamed key", head + address + "AGENT_BROADCAST(IPv4): 127.0.0.1\n" + ports},
        {"key without value", head + address + "AGENT_BROADCAST_ADDRESS(IPv4):\n" + ports},
        {"section ends early", head + address + broadcast + "LOGIN_PORT: 1\n"},
        {"port not a number", head + address + broadcast + "LOGIN_PORT: x\nGAME_PORT: 2\nLOG_PORT: 3\n"},
        {"port too large", head + address + broadcast + "LOGIN_PORT: 65536\nGAME_PORT: 2\nLOG_PORT: 3\n"},
        {"port zero", head + address + broadcast + "LOGIN_PORT: 0\nGAME_PORT: 2\nLOG_PORT: 3\n"},
        {"agent address not IPv4", Section("AgentDemon", "myhost")},
        {"agent address empty-like", Section("AgentDemon", "0.0.0")},
        {"another token where an entry begins",
         Section("AgentDemon") + "MANAGE_SERVER: A 1.1.1.1\nSERVER: B 2.2.2.2\n"},
        {"entry without address", Section("AgentDemon") + "MANAGE_SERVER: A\n"},
        {"name of 100 characters", Section("AgentDemon") + "MANAGE_SERVER: " + std::string(100, 'n') + " 1.1.1.1\n"},
        {"address of 50 characters", Section("AgentDemon") + "MANAGE_SERVER: A " + std::string(50, '1') + "\n"},
        {"bad allow-list", Section("AgentDemon") + "OPERATOR_ALLOW: 10.0.0.0/33\n"},
        {"empty allow-list", Section("AgentDemon") + "OPERATOR_ALLOW: ,\n"},
        {"link key file without a path", Section("AgentDemon") + "LINK_KEY_FILE:\n"},
        {"overlong line", Section("AgentDemon") + "MANAGE_SERVER: A 1.1.1.1" + std::string(300, ' ') + "\n"},
    };
    for (const auto& c : cases)
    {
        // Fresh for each case; a message left by an earlier case would otherwise satisfy the check
        // that `error` is not empty.
        std::string error;
        EXPECT_FALSE(cAgentConfig::Parse(c.text, "AgentDemon", error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    // The accepted side of the two length limits: names of 99 and addresses of 49 characters pass,
    // while 100 and 50 fail above. Forty-nine digits are no IPv4 address, so an entry's address is
    // limited in length but not checked for its form, unlike the agent's own address.
    const auto limits = cAgentConfig::Parse(Section("AgentDemon") + "MANAGE_SERVER: " + std::string(99, 'n') + " " +
                                                std::string(49, '1') + "\n",
                                            "AgentDemon", error);
    ASSERT_TRUE(limits) << error;
    EXPECT_EQ(limits->managed[0].name.size(), 99u);
}

TEST(AgentConfig, LoadsAFileAndFailsOnAMissingOne)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs that happen side by side out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("agentcfg_" + std::to_string(::getpid()));
    fs::create_directories(dir / "bin");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load reads it.
    std::ofstream(dir / "bin" / "Steward.cfg") << Section("AgentDemon");
    std::string error;
    EXPECT_TRUE(cAgentConfig::Load((dir / "bin" / "Steward.cfg").string(), "AgentDemon", error)) << error;
    EXPECT_FALSE(cAgentConfig::Load((dir / "missing.cfg").string(), "AgentDemon", error));
    fs::remove_all(dir);
}

// The line is optional, with 64 as its default, and may stand before or after the other optional
// lines. 1000000 is accepted; 0 and 1000001 are out of range.
TEST(AgentConfig, MaxConnectionsLineBesideTheAllowList)
{
    const struct
    {
        std::string lines;
        bool ok;
        std::uint32_t maxConnections;
    } cases[] = {
        {"", true, 64},
        {"MAX_CONNECTIONS: 3\n", true, 3},
        {"OPERATOR_ALLOW: 10.0.0.0/24\nMAX_CONNECTIONS: 1000000\n", true, 1'000'000},
        {"MAX_CONNECTIONS: 7\nOPERATOR_ALLOW: 10.0.0.0/24\n", true, 7},
        {"MAX_CONNECTIONS: 0\n", false, 0},
        {"MAX_CONNECTIONS: 1000001\n", false, 0},
        {"MAX_CONNECTIONS: -1\n", false, 0},
        {"MAX_CONNECTIONS:\n", false, 0},
        {"MAX_CONNECTIONS: 5 6\n", false, 0},
        {"LINK_KEY_FILE: /k\nMAX_CONNECTIONS: 8\n", true, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lines);
        std::string error;
        // The two entries behind the optional lines show that parsing goes on correctly after
        // them.
        const auto config = cAgentConfig::Parse(Section("AgentDemon") + c.lines + Entries(2), "AgentDemon", error);
        // An assertion rather than an expectation, so a wrong outcome ends the test before the
        // values are compared.
        ASSERT_EQ(config.has_value(), c.ok) << error;
        if (config)
        {
            EXPECT_EQ(config->maxConnections, c.maxConnections);
            EXPECT_EQ(config->managed.size(), 2u);
        }
        else
        {
            // The message has to name the offending key, so that an operator can find the line.
            EXPECT_NE(error.find("MAX_CONNECTIONS:"), std::string::npos) << error;
        }
    }
}

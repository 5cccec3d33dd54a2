/*
 * Checks how configuration text is split into lines and words, and how addresses and ports are
 * then read from those lines in a fixed order. Most cases build the lines from a string in memory;
 * the loading case goes through a scratch folder. The address reader takes the first lines, and
 * the port reader goes on from an index that the caller passes in and gets back moved forward.
 * Refused input is checked by its exact error text, which counts lines from 1 while the index
 * counts from 0.
 */
#include "common/ConfigLines.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/tests/TempFolder.h"

TEST(ConfigLines, WordsKeysWithoutCaseAndLinesPastTheEnd)
{
    // Gives three lines: the empty one in the middle counts, but the final line feed starts no
    // fourth.
    const cConfigLines lines("login_port:\t16002  extra\r\n\nGAME_PORT:\n");
    ASSERT_EQ(lines.Size(), 3u);
    EXPECT_TRUE(lines.KeyIs(0, "LOGIN_PORT:"));
    EXPECT_EQ(lines.Value(0), "16002");
    EXPECT_EQ(lines.Words(0), (std::vector<std::string>{"login_port:", "16002", "extra"}));
    // Only Text keeps the carriage return; for Words it is white space, so the last word above is
    // plain "extra".
    EXPECT_EQ(lines.Text(0), "login_port:\t16002  extra\r");
    EXPECT_FALSE(lines.KeyIs(1, "LOGIN_PORT:"));
    EXPECT_TRUE(lines.KeyIs(2, "GAME_PORT:"));
    EXPECT_EQ(lines.Value(2), "");
    // Index 3 equals Size(): reading past the end must give no match, no words and empty text.
    EXPECT_FALSE(lines.KeyIs(3, "GAME_PORT:"));
    EXPECT_TRUE(lines.Words(3).empty());
    EXPECT_EQ(lines.Text(3), "");
}

TEST(ConfigLines, Ports)
{
    const struct
    {
        const char* text;
        bool ok;
        std::uint16_t port;
    } cases[] = {{"1", true, 1},      {"65535", true, 65535}, {"016002", true, 16002}, {"0", false, 0},
                 {"65536", false, 0}, {"99999999999999999999", false, 0}, {"-1", false, 0}, {"+5", false, 0},
                 {"", false, 0},      {"12a", false, 0}};
    for (const auto& c : cases)
    {
        // No accepted case expects 7, so it shows that a refused text leaves the port untouched.
        std::uint16_t port = 7;
        EXPECT_EQ(ParseConfigPort(c.text, port), c.ok) << c.text;
        EXPECT_EQ(port, c.ok ? c.port : 7) << c.text;
    }
}

TEST(ConfigLines, LoadsAFileAndNamesOneThatCannotBeOpened)
{
    cTempFolder folder("cfglines");
    const std::string path = (folder.Path() / "x.cfg").string();
    std::string error;
    EXPECT_FALSE(cConfigLines::Load(path, error));
    EXPECT_EQ(error, "cannot open " + path);
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it.
    std::ofstream(path) << "KEY: value\n";
    const auto lines = cConfigLines::Load(path, error);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->Value(0), "value");
}

TEST(ConfigLines, RequiredAddressesThenPortsUpToTheFirstOtherKey)
{
    std::string first, second;
    const sConfigText addresses[] = {{"A(IPv4):", &first}, {"B(IPv4):", &second}};
    std::uint16_t p1 = 1, p2 = 2, p3 = 3;
    const sConfigPort ports[] = {{"P1:", &p1}, {"P2:", &p2}, {"P3:", &p3}};
    std::string error;

    const cConfigLines good("a(ipv4): 10.0.0.1\nB(IPv4): host\nP1: 100\nP2: 200\nOTHER: 1\nP3: 300\n");
    ASSERT_TRUE(ReadConfigAddresses(good, addresses, 10, error)) << error;
    EXPECT_EQ(first, "10.0.0.1");
    EXPECT_EQ(second, "host");
    // Starts behind the two address lines. P1 and P2 move the index to 4, where OTHER stops the
    // reading before P3 at index 5.
    std::size_t next = 2;
    ASSERT_TRUE(ReadConfigPorts(good, next, ports, error)) << error;
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(p1, 100);
    EXPECT_EQ(p2, 200);
    EXPECT_EQ(p3, 3); // past the other key: default kept

    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {{"A(IPv4): 10.0.0.1\n", "line 2 must be \"B(IPv4): <address>\""},
               {"A(IPv4):\nB(IPv4): x\n", "line 1 must be \"A(IPv4): <address>\""},
               {"A(IPv4): 10.0.0.1\nB(IPv4): 12345678901\n", "line 2 must be \"B(IPv4): <address>\""}};
    // The last case has 11 characters where the limit passed is 10.
    for (const auto& c : bad)
    {
        EXPECT_FALSE(ReadConfigAddresses(cConfigLines(c.text), addresses, 10, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    next = 0;
    EXPECT_FALSE(ReadConfigPorts(cConfigLines("P1: 5\nP2: 70000\n"), next, ports, error));
    EXPECT_EQ(error, "P2: needs a port from 1 to 65535");
}

TEST(ConfigLines, ServerPortsInTheirOrder)
{
    std::uint16_t login = 1, game = 2, log = 3;
    std::size_t next = 1;
    std::string error;
    ASSERT_TRUE(ReadServerPorts(cConfigLines("X: y\nLOGIN_PORT: 16002\nLOG_PORT: 16000\n"), next, login, game, log,
                                error));
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(login, 16002);
    EXPECT_EQ(game, 2); // "LOG_PORT:" out of place ends the ports
    EXPECT_EQ(log, 3);
}

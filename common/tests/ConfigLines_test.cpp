#include "common/ConfigLines.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/tests/TempFolder.h"

TEST(ConfigLines, WordsKeysWithoutCaseAndLinesPastTheEnd)
{
    const cConfigLines lines("login_port:\t16002  extra\r\n\nGAME_PORT:\n");
    ASSERT_EQ(lines.Size(), 3u);
    EXPECT_TRUE(lines.KeyIs(0, "LOGIN_PORT:"));
    EXPECT_EQ(lines.Value(0), "16002");
    EXPECT_EQ(lines.Words(0), (std::vector<std::string>{"login_port:", "16002", "extra"}));
    EXPECT_EQ(lines.Text(0), "login_port:\t16002  extra\r");
    EXPECT_FALSE(lines.KeyIs(1, "LOGIN_PORT:"));
    EXPECT_TRUE(lines.KeyIs(2, "GAME_PORT:"));
    EXPECT_EQ(lines.Value(2), "");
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
    std::ofstream(path) << "KEY: value\n";
    const auto lines = cConfigLines::Load(path, error);
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->Value(0), "value");
}

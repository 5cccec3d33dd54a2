// The agent list file: the title, the agents in file order, comments, and a file that is missing.
#include <gtest/gtest.h>

#include <fstream>

#include "Helmdesk/AgentList.h"
#include "common/tests/TempFolder.h"

namespace
{
// Feeds the parser a table of texts, each with the title and agents it must give, and then the
// reader two real paths, one present and one missing. The first token is the title whatever it
// looks like, and the tokens behind it are agents. The table tests touch no disk, and each file
// test has its own temporary folder.
struct sCase
{
    const char* name;
    const char* text;
    const char* title;
    std::vector<std::string> agents;
};

const sCase kCases[] = {
    {"title and two agents", "NYRA 10.0.0.1 10.0.0.2\n", "NYRA", {"10.0.0.1", "10.0.0.2"}},
    {"only addresses: the first titles the console", "10.0.0.1\n10.0.0.2", "10.0.0.1", {"10.0.0.2"}},
    {"blanks, tabs and line ends separate", "Ops\t10.0.0.1\r\n  10.0.0.2\t\n", "Ops", {"10.0.0.1", "10.0.0.2"}},
    {"comments to the line end", "// the live machines\nLive -- the title\n10.0.0.1 // first\n-- 10.0.0.9\n10.0.0.2",
     "Live", {"10.0.0.1", "10.0.0.2"}},
    {"a comment right behind a token", "Live//x\n10.0.0.1--old\n", "Live", {"10.0.0.1"}},
    {"empty file", "", "", {}},
    {"a token longer than an address is left out", "T 10.0.0.1 0123456789012345678901234567890123456789012345678901",
     "T", {"10.0.0.1"}},
};

// The test framework finds this by the argument's type and prints a failed case by its name
// instead of dumping the struct's bytes.
void PrintTo(const sCase& value, std::ostream* out) { *out << value.name; }

class AgentListCase : public testing::TestWithParam<sCase>
{
};

TEST_P(AgentListCase, Parses)
{
    const sAgentList list = ParseAgentList(GetParam().text);
    EXPECT_EQ(list.title, GetParam().title);
    EXPECT_EQ(list.agents, GetParam().agents);
}

INSTANTIATE_TEST_SUITE_P(Texts, AgentListCase, testing::ValuesIn(kCases), [](const auto& info) {
    // A test name may not hold blanks or punctuation, so those become underscores: "empty file"
    // gives "empty_file". Two case names must still differ after that.
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(AgentListFile, ReadsTheFileWhole)
{
    cTempFolder folder;
    const auto path = folder.Path() / "Helmdesk.txt";
    std::ofstream(path) << "Main 127.0.0.1 // the local agent\n";
    sAgentList list;
    std::string error;
    ASSERT_TRUE(ReadAgentList(path.string(), list, error)) << error;
    EXPECT_EQ(list.title, "Main");
    EXPECT_EQ(list.agents, std::vector<std::string>{"127.0.0.1"});
}

TEST(AgentListFile, MissingFileFails)
{
    cTempFolder folder;
    sAgentList list;
    std::string error;
    // Failure has two signs, the false result and a text in error.
    EXPECT_FALSE(ReadAgentList((folder.Path() / "Helmdesk.txt").string(), list, error));
    EXPECT_FALSE(error.empty());
}
} // namespace

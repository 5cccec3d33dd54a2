#include "GameSrv/data/LevelScript.h"

#include <gtest/gtest.h>

#include "GameSrv/data/ScriptTrace.h"
#include "TableFixture.h"

namespace
{
class LevelScriptTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        SetScriptTrace([this](const std::string& line) { mTrace.push_back(line); });
        SetScriptAlert([this](const std::string& text, const std::string& title) { mAlerts.push_back(title + "|" + text); });
    }
    void TearDown() override
    {
        SetScriptTrace({});
        SetScriptAlert({});
        TableFixture::TearDown();
    }

    std::vector<std::string> mTrace;
    std::vector<std::string> mAlerts;
};

TEST_F(LevelScriptTest, LevelsAreKeyedByTheirLowByte)
{
    Write("ExpTable.txt", "3 300\n1 100\n2 200\n256 50\n");
    Write("SxpTable.txt", "1 10\n5 50\n");
    LevelScript script;
    ASSERT_TRUE(script.Load()) << script.GetLoadError();
    EXPECT_EQ(script.GetExp(1)->mExp, 100u);
    EXPECT_EQ(script.GetExp(257)->mLevel, 1);
    EXPECT_EQ(script.GetExp(256)->mExp, 50u);  // the row of level 256 is filed as level 0
    EXPECT_EQ(script.GetExp(4), nullptr);
    EXPECT_EQ(script.mMaxLevel, 3);
    EXPECT_EQ(script.GetSxp(5)->mExp, 50u);
    EXPECT_EQ(script.mMaxSxpLevel, 5);
    EXPECT_EQ(LEVELSCRIPT, &script);
    EXPECT_TRUE(mTrace.empty());
}

TEST_F(LevelScriptTest, FailuresAreTracedAndAlerted)
{
    struct Case
    {
        const char* exp;  // nullptr: no file
        const char* sxp;
        std::vector<std::string> trace;
        std::vector<std::string> alerts;
        const char* error;
    } cases[] = {
        {nullptr, nullptr,
         {"ASSERT-070515-LoadExpTable ERROR", "ASSERT-070515-LoadSxpTable ERROR"},
         {"ERROR|LoadExpTable ERROR", "ERROR|LoadSxpTable ERROR"},
         "./Script/Resource/ExpTable.txt: cannot be opened"},
        {"0 5\n256 6\n", "1 1\n", {"ASSERT-070515-LoadExpTable ERROR"}, {"ERROR|LoadExpTable ERROR"},
         "./Script/Resource/ExpTable.txt:2: level 0 repeated"},
        {"1 1\n", "1 1\n2", {"ASSERT-070515-LoadSxpTable ERROR"}, {"ERROR|LoadSxpTable ERROR"},
         "./Script/Resource/SxpTable.txt:2: record cut short by the end of the file"},
    };
    for (const Case& c : cases)
    {
        Remove("ExpTable.txt");
        Remove("SxpTable.txt");
        if (c.exp)
            Write("ExpTable.txt", c.exp);
        if (c.sxp)
            Write("SxpTable.txt", c.sxp);
        mTrace.clear();
        mAlerts.clear();
        LevelScript script;
        EXPECT_FALSE(script.Load());
        EXPECT_EQ(mTrace, c.trace);
        EXPECT_EQ(mAlerts, c.alerts);
        EXPECT_EQ(script.GetLoadError(), c.error);
    }
}

TEST_F(LevelScriptTest, ASecondInstanceIsTraced)
{
    LevelScript first;
    LevelScript second;
    EXPECT_EQ(LEVELSCRIPT, &first);
    EXPECT_EQ(mTrace, (std::vector<std::string>{"LevelScript new error"}));
}

TEST_F(LevelScriptTest, HighestLevelIgnoresRowOrder)
{
    std::string rows;
    for (int level = 99; level >= 1; --level)
        rows += std::to_string(level) + " " + std::to_string(level * 10) + "\n";
    Write("ExpTable.txt", rows);
    Write("SxpTable.txt", "");
    LevelScript script;
    ASSERT_TRUE(script.Load());
    EXPECT_EQ(script.mMaxLevel, 99);
    EXPECT_EQ(script.GetExpCount(), 99u);
    EXPECT_EQ(script.GetSxpCount(), 0u);
}
} // namespace

// PvP maps, character settings, start times and the trap table.
#include "GameSrv/data/PvPScript.h"

#include <gtest/gtest.h>

#include "GameSrv/data/TrapSkillScript.h"
#include "TableFixture.h"

namespace
{
// Writes a set of three files that load together on a PvP server of group 7; the tests then remove
// or replace one of them.
class PvPScriptTest : public TableFixture
{
protected:
    void WriteMaps()
    {
        // Map 30 has two level brackets, 1 to 20 and 10 to 30, which overlap on purpose: levels 10
        // to 20 lie in both.
        Write("pvp_map.txt", "30 10 2 4 1 1 2 3 4 {\n 1 20 0 0 0 0\n 10 30 1 1 1 1\n}\n");
        Write("pvp_character.txt", "30 1 100 200 1 2 3 4 5 6 7 8\n");
        // The first column is matched with the second argument of Load. For 7 the row of 8 drops
        // out and the others are sorted by time: 9:30, 14:00, 21:05.
        Write("pvp_time.txt", "7 21 5\n7 9 30\n8 1 1\n7 14 0\n");
    }

    cPvPScript mTable;
};

TEST_F(PvPScriptTest, StartTimesOnlyOnPvPServers)
{
    WriteMaps();
    ASSERT_TRUE(mTable.Load(cPvPScript::kPvPServer, 7)) << mTable.GetLoadError();
    const auto& times = mTable.GetTimes();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_EQ(times[0]->mHour, 9);
    EXPECT_EQ(times[0]->mMinute, 30);
    EXPECT_EQ(times[1]->mHour, 14);
    EXPECT_EQ(times[2]->mHour, 21);

    Remove("pvp_time.txt");
    cPvPScript field;
    ASSERT_TRUE(field.Load(0, 7));  // a field server never reads the file
    EXPECT_TRUE(field.GetTimes().empty());
    cPvPScript pvp;
    // The same missing file that a field server does not notice fails the load here.
    EXPECT_FALSE(pvp.Load(cPvPScript::kPvPServer, 7));
}

TEST_F(PvPScriptTest, MapsBracketsAndCharacters)
{
    WriteMaps();
    ASSERT_TRUE(mTable.Load(0, 1));
    const PvPMapRecord* map = mTable.GetPvPMap(30);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mMatchMinutes, 10u);
    EXPECT_TRUE(map->mFlag);
    // Overlapping brackets stay in file order, so the first one answers for a level in both.
    ASSERT_EQ(map->mBrackets.size(), 2u);
    EXPECT_EQ(map->mBrackets[0]->mHighestLevel, 20);
    EXPECT_EQ(map->mBrackets[1]->mLowestLevel, 10);
    ASSERT_EQ(map->mCharacters.count(1), 1u);
    // The eight reals follow the numbers 100 and 200 in the row, so index 3 holds the fourth of
    // them, 4.
    EXPECT_FLOAT_EQ(map->mCharacters.at(1)->mReals[3], 4.0f);
    EXPECT_EQ(mTable.GetPvPMap(31), nullptr);
}

TEST_F(PvPScriptTest, RefusedFiles)
{
    struct Case
    {
        const char* file;
        const char* text;
    } cases[] = {
        {"pvp_character.txt", "30 1 100 200 1 2 -3 4 5 6 7 8\n"},        // a negative real
        {"pvp_character.txt", "31 1 100 200 1 2 3 4 5 6 7 8\n"},         // a map pvp_map does not list
        {"pvp_character.txt", "30 1 0 0 0 0 0 0 0 0 0 0\n30 1 0 0 0 0 0 0 0 0 0 0\n"},
        {"pvp_map.txt", "30 10 2 4 1 1 2 3 4 1 20 0 0 0 0 }\n"},           // no brace
        {"pvp_map.txt", "30 10 2 4 1 1 2 3 4 { 1 20 0 0 0 0\n"},          // cut short
        {"pvp_map.txt", "30 1 1 1 1 1 1 1 1 { }\n30 1 1 1 1 1 1 1 1 { }\n"},
        {"pvp_map.txt", "30 10 2 31 1 1 2 3 4 { 1 20 0 0 0 0 }\n"}, // a team of more than 30
        {"pvp_time.txt", "7 21\n"},
    };
    for (const Case& c : cases)
    {
        // Restores the three good files, so that the one written next is the single fault of the
        // case.
        WriteMaps();
        Write(c.file, c.text);
        cPvPScript table;
        EXPECT_FALSE(table.Load(cPvPScript::kPvPServer, 7)) << c.file << ": " << c.text;
        // Just the file's name is looked for: the check proves which file was blamed, not for
        // which reason.
        EXPECT_NE(table.GetLoadError().find(c.file), std::string::npos) << table.GetLoadError();
    }
}

TEST_F(TableFixture, TrapSkillRows)
{
    // The second text repeats index 5 and the third lacks the last of its nine columns; either
    // fails the whole load.
    struct Case
    {
        std::string text;
        bool loads;
    } cases[] = {
        {"5 900 totem 1 10000 1000 500 300 0\n", true},
        {"5 900 totem 1 10000 1000 500 300 0\n5 900 totem 0 1 1 1 1 1\n", false},
        {"5 900 totem 1 10000 1000 500 300", false},
    };
    for (const Case& c : cases)
    {
        Write("SkillList_Trap.txt", c.text);
        cTrapSkillScript table;
        EXPECT_EQ(table.Load(), c.loads) << c.text;
    }
    Write("SkillList_Trap.txt", "5 900 totem 1 10000 1000 500 300 0\n6 901 trap 0 2000 500 0 200 100\n");
    cTrapSkillScript table;
    ASSERT_TRUE(table.Load());
    EXPECT_FALSE(table.Find(5)->mOwnerBound);  // column 4 is 1
    // The column is read inverted: 0 makes the trap owner bound and 1 does not.
    EXPECT_TRUE(table.Find(6)->mOwnerBound);
    EXPECT_EQ(table.Find(6)->mAreaWidth, 100);
    EXPECT_EQ(table.Find(7), nullptr);
    Remove("SkillList_Trap.txt");
    cTrapSkillScript missing;
    EXPECT_FALSE(missing.Load());
}
} // namespace

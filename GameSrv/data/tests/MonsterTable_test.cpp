/*
 * Writes small text tables into the fixture's folders, loads them through cMonsterTable and
 * compares the records, or the reason of a refusal, with what the text should give. Loading has
 * two steps: LoadAll reads the lists, and LoadZone then adds the regeneration groups and patterns
 * of one map, or of several maps on a field server. Keys join map and number, so group 2 of map 1
 * is 1002. The row helpers give good rows by default, and a case changes what it wants to test.
 */
#include "GameSrv/data/MonsterTable.h"

#include <gtest/gtest.h>

#include <string>

#include "GameSrv/data/ModeAgent.h"
#include "TableFixture.h"

namespace
{
// A MonsterList row of 36 columns: column n holds n, except the index and the given overrides.
std::string MonsterRow(uint32_t idx, std::initializer_list<std::pair<int, std::string>> overrides = {})
{
    std::string row = std::to_string(idx);
    for (int column = 2; column <= 36; ++column)
    {
        std::string value = std::to_string(column);
        for (const auto& [c, v] : overrides)
        {
            if (c == column)
                value = v;
        }
        row += " " + value;
    }
    return row + "\n";
}

// Builds a speech row: index, situation, send mode 2, the numbers 50 and 3000, then twenty text
// indexes. Text slot n, counted from 0, holds n + 1, so a shifted column shows up.
std::string SpeechRow(uint32_t idx, int situation)
{
    std::string row = std::to_string(idx) + " " + std::to_string(situation) + " 2 50 3000";
    for (int i = 1; i <= 20; ++i)
    {
        row += ' ';
        row += std::to_string(i);
    }
    return row + "\n";
}

// A regeneration group block with `entries` entries of monster 1.
std::string RegenGroup(int number, int entries, const std::string& values = "1 50 100 30000 0 0 0")
{
    // The header's fourth value is the respawn time in milliseconds. The seventh is the number of
    // linked groups, whose own numbers follow it, so a caller adds links by passing a longer
    // string.
    std::string block = std::to_string(number) + " { " + values + "\n";
    for (int i = 0; i < entries; ++i)
        block += "1 100 200 90 0 0 0 0\n";
    return block + "}\n";
}

// Supplies the table and the two lists LoadAll cannot do without. GoogleTest builds a new fixture
// for each test, so no records pass from one to the next.
class MonsterTableTest : public TableFixture
{
protected:
    void WriteLists()
    {
        Write("MonsterList.txt", MonsterRow(1) + MonsterRow(2));
        Write("MonsterSpeech.txt", SpeechRow(1, 0));
    }

    cMonsterTable mTable;
};

TEST_F(MonsterTableTest, LoadsTheMonsterList)
{
    // The "--" row is skipped. Columns left alone hold their own number, so mMaxHP 9 shows that it
    // comes from column 9; the level is 300 - 256 = 44.
    Write("MonsterList.txt", "-- monsters\n" + MonsterRow(7, {{8, "300"}, {19, "1.5"}, {29, "1"}, {30, "2"}, {35, "1"}}));
    // An empty speech file loads; a missing one is refused, as RefusesBrokenLists shows.
    Write("MonsterSpeech.txt", "");
    ASSERT_TRUE(mTable.LoadAll()) << mTable.GetLoadError();
    const cMonsterScript* monster = mTable.GetMonsterScript(7);
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->mValue4, 4u);
    EXPECT_EQ(monster->mLevel, 44);  // 300 cut to a byte
    EXPECT_EQ(monster->mMaxHP, 9u);
    EXPECT_FLOAT_EQ(monster->mScale, 1.5f);
    EXPECT_FLOAT_EQ(monster->mSize, 21.0f);
    EXPECT_EQ(monster->mAggressive, 1);
    EXPECT_EQ(monster->mSeeHidden, 0);  // true only for 1
    EXPECT_EQ(monster->mFullRecovery, 1);
    EXPECT_EQ(monster->mValue36, 36u);
    EXPECT_FLOAT_EQ(monster->mMinSkillRange, 0.0f);
    EXPECT_EQ(monster->mName[0], 0);
    EXPECT_EQ(mTable.GetMonsterScript(8), nullptr);
    EXPECT_EQ(MONSTERTABLE, &mTable);
}

TEST_F(MonsterTableTest, RefusesBrokenLists)
{
    struct Case
    {
        const char* file;
        std::string text;
        const char* error;
    } cases[] = {
        {"MonsterList.txt", MonsterRow(1) + MonsterRow(1), "./Script/Resource/MonsterList.txt:2: monster 1 repeated"},
        {"MonsterList.txt", MonsterRow(1) + "2 3 4", "./Script/Resource/MonsterList.txt:2: record cut short"},
        {"MonsterSpeech.txt", SpeechRow(1, 15), "./Script/Resource/MonsterSpeech.txt:1: speech situation 15"},
        {"MonsterSpeech.txt", SpeechRow(1, -1), "./Script/Resource/MonsterSpeech.txt:1: speech situation -1"},
        {"MonsterSpeech.txt", SpeechRow(1, 3) + SpeechRow(1, 3),
         "./Script/Resource/MonsterSpeech.txt:2: speech situation 3 of monster 1 repeated"},
        {"summonmonster.txt", "summon 1 1 2 {\n 1 50\n boar 50 }", "./script/resource/summonmonster.txt:3: monster index"},
        {"summonmonster.txt", "summon 1 1 2 { 1 50 ", "./script/resource/summonmonster.txt:1: monster index"},
        {"summonmonster.txt", "summon 1 1 2 1 50 }", "./script/resource/summonmonster.txt:1: \"{\" expected"},
        {"summonmonster.txt", "summon 1 1 2 { }\nsummon 1 1 1 { }", "./script/resource/summonmonster.txt:2: summon 1 repeated"},
        {"summonmonster.txt", "summon 1 3 2 { 1 50 }", "./script/resource/summonmonster.txt:1: summon 1: minimum count 3 above maximum 2"},
        {"summonmonster.txt", "call 1 1 2 { }", "./script/resource/summonmonster.txt:1: unexpected \"call\""},
    };
    for (const Case& c : cases)
    {
        // Puts back the lists an earlier case may have spoiled, so that a case fails for its own
        // file.
        WriteLists();
        Write(c.file, c.text);
        cMonsterTable table;
        EXPECT_FALSE(table.LoadAll()) << c.text;
        // rfind from position 0 matches at the start or not at all, so the reason may go on after
        // the expected text. Letter case counts, also in the path.
        EXPECT_EQ(table.GetLoadError().rfind(c.error, 0), 0u) << table.GetLoadError();
        // WriteLists does not rewrite this file, so a broken one would stay and spoil the check
        // after the loop. LoadAll succeeds without it, as other tests show.
        Remove("summonmonster.txt");
    }
    Remove("MonsterSpeech.txt");
    cMonsterTable table;
    EXPECT_FALSE(table.LoadAll());
    EXPECT_EQ(table.GetLoadError(), "./Script/Resource/MonsterSpeech.txt: cannot be opened");
}

TEST_F(MonsterTableTest, SpeechPatternsAndSummons)
{
    WriteLists();
    // Situations 0 and 14 are the two ends of the accepted range; -1 and 15 are refused above.
    Write("MonsterSpeech.txt", SpeechRow(1, 0) + SpeechRow(1, 14));
    // Quotes work as separators here, so "90" reads as the number 90 and becomes 1.5708 radians.
    // The two rows of id 5 are kept together in file order.
    Write("genpattern.txt", "5 \"90\" 1\n5 180 2\n6 0 3\n7 45");
    Write("summonmonster.txt", "// summons\nsummon 3 1 258 {\n 1 25.5\n 2 74.5\n}\nsummon 4 0 0 { }\n");
    ASSERT_TRUE(mTable.LoadAll()) << mTable.GetLoadError();

    ASSERT_NE(mTable.GetMonsterSpeech(1, 14), nullptr);
    EXPECT_EQ(mTable.GetMonsterSpeech(1, 14)->mSendMode, 2);
    EXPECT_EQ(mTable.GetMonsterSpeech(1, 14)->mTextIdx[19], 20u);
    EXPECT_EQ(mTable.GetMonsterSpeech(1, 1), nullptr);
    EXPECT_EQ(mTable.GetMonsterSpeech(1, 15), nullptr);
    EXPECT_EQ(mTable.GetMonsterSpeech(2, 0), nullptr);

    const auto& patterns = mTable.GetGenPatternMap();
    ASSERT_EQ(patterns.at(5).size(), 2u);
    EXPECT_NEAR(patterns.at(5)[0].mAngle, 1.5708f, 1e-4f);
    EXPECT_NEAR(patterns.at(5)[1].mAngle, 3.1415927f, 1e-6f);
    EXPECT_EQ(patterns.at(5)[1].mValue, 2u);
    EXPECT_EQ(patterns.count(7), 0u);  // the row cut short is dropped

    const sSummonMonster* summon = mTable.GetSummonMonster(3);
    ASSERT_NE(summon, nullptr);
    EXPECT_EQ(summon->mMinCount, 1);
    EXPECT_EQ(summon->mMaxCount, 2);  // 258 cut to a byte
    ASSERT_EQ(summon->mChoices.size(), 2u);
    EXPECT_EQ(summon->mChoices[1].mMonsterIdx, 2u);
    EXPECT_FLOAT_EQ(summon->mChoices[1].mChance, 74.5f);
    EXPECT_TRUE(mTable.GetSummonMonster(4)->mChoices.empty());
    EXPECT_EQ(mTable.GetSummonMonster(5), nullptr);
}

TEST_F(MonsterTableTest, RegenerationFilesFollowTheirBounds)
{
    std::string many;
    // Three groups of 333 entries make 999, the most a map may hold, so the single entry of a
    // further group is number 1000.
    for (int group = 0; group < 3; ++group)
        many += RegenGroup(group, 333);
    // The respawn time is judged together with the header's sixth value: with 1 there, 60000 ms is
    // refused and 60001 loads, while with 2 even 5000 loads. For links, a count of 1001 is refused
    // as such; with a count of 2 it is the linked number 1000 that fails.
    struct Case
    {
        std::string text;
        const char* error;  // nullptr: loads
    } cases[] = {
        {RegenGroup(999, 1), nullptr},
        {RegenGroup(1000, 1), "group number 1000 is 1000 or more"},
        {many, nullptr},
        {many + RegenGroup(3, 1), "entry 1000: a map holds at most 999 entries"},
        {RegenGroup(1, 1, "1 50 100 60000 0 1 0"), "group 1 respawns in sync after 60000 ms"},
        {RegenGroup(1, 1, "1 50 100 60001 0 1 0"), nullptr},
        {RegenGroup(1, 1, "1 50 100 5000 0 2 0"), nullptr},
        {"1 { 1 50 100 30000 0 0 0 }", "group 1 has no entries"},
        {RegenGroup(1, 1) + RegenGroup(1, 1), "group 1 repeated"},
        {RegenGroup(1, 1, "1 50 100 30000 0 0 2 5 1000"), "group 1 links group number 1000"},
        {RegenGroup(1, 1, "1 50 100 30000 0 0 1001"), "group 1 links 1001 groups"},
        {"1 [ 1 50 100 30000 0 0 0 }", "\"{\" expected"},
        {"1 { 1 50 100 30000 0 0 0\n 1 100 200", "record cut short"},
    };
    for (const Case& c : cases)
    {
        WriteLists();
        Write("MonsterRegen3_0.txt", c.text);
        // Each case needs a new table, since a zone that has its tables keeps them and would
        // ignore the next file.
        cMonsterTable table;
        ASSERT_TRUE(table.LoadAll()) << table.GetLoadError();
        const bool loaded = table.LoadZone(3, 0);
        EXPECT_EQ(loaded, c.error == nullptr) << table.GetLoadError();
        if (c.error)
        {
            EXPECT_NE(table.GetLoadError().find(c.error), std::string::npos) << table.GetLoadError();
        }
    }
}

TEST_F(MonsterTableTest, FieldServerFilesAllMapsIntoZoneZero)
{
    WriteLists();
    // Group 2 has switch 7 and one link, to group 4. Its first entry has direction 90, lifetime
    // 60000 and pattern 3.
    Write("MonsterRegen1_0.txt", "-- map 1\n2 { 1 50 300 30000 7 0 1 4\n"
                                 "1 100 200 90 5 60000 0 3\n2 150 250 1500 5 60000 0 0\n}\n"
                                 "4 { 0 0 0 30000 7 0 0\n1 10 10 0 0 0 0 0\n}\n");
    Write("MonsterRegen2_0.txt", "\"1\" { 1 50 0 30000 0 0 0\n2 1 1 0 0 0 0 0 }");
    // The first point's pause is 300, cut to a byte: 300 - 256 = 44. The second block of id 3 is
    // passed over without an error.
    Write("monsterpattern1_0.txt", "3 1 {\n 10 20 30 1 300\n 40 50 0 0 1\n}\n3 0 { 1 1 1 1 1 }\n");
    ASSERT_TRUE(mTable.LoadAll());
    ASSERT_TRUE(mTable.LoadZone(0, 0)) << mTable.GetLoadError();

    // An entry's key is map * 1000 plus a number that starts at 1 and runs on through the map's
    // groups: 1001 and 1002 belong to group 2, 1003 to group 4.
    const sRegenInfo* first = mTable.GetRegenInfo(0, 1001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mMonsterIdx, 1u);
    EXPECT_EQ(first->mGroupKey, 1002u);
    EXPECT_EQ(first->mMapNumber, 1);
    EXPECT_NEAR(first->mDirection, 1.5708f, 1e-4f);
    EXPECT_EQ(first->mLifeTime, 60000u);
    EXPECT_EQ(first->mPatternIdx, 3u);
    // This direction stays 1500 as written, while the 90 of the entry before it is turned into
    // radians.
    EXPECT_FLOAT_EQ(mTable.GetRegenInfo(0, 1002)->mDirection, 1500.0f);
    EXPECT_NE(mTable.GetRegenInfo(0, 1003), nullptr);
    EXPECT_NE(mTable.GetRegenInfo(256, 2001), nullptr);  // zone taken modulo 256
    EXPECT_EQ(mTable.GetRegenInfo(0, 2002), nullptr);
    EXPECT_EQ(mTable.GetRegenInfo(1, 1001), nullptr);

    const sRegenGroup* group = mTable.GetRegenGroup(0, 1002);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->mEntries, (std::vector<uint32_t>{1001, 1002}));
    // The file says 4; the link is stored as the full key 1004, which GetRegenGroup takes as it
    // is.
    EXPECT_EQ(group->mLinkedGroups, (std::vector<uint32_t>{1004}));
    EXPECT_EQ(group->mSwitchIdx, 7u);
    EXPECT_EQ(mTable.GetRegenGroup(0, 1004)->mAlwaysActive, 0);
    EXPECT_EQ(mTable.GetRegenGroup(0, 2001)->mEntries, (std::vector<uint32_t>{2001}));
    EXPECT_EQ(mTable.GetRegenSwitchMap(0)->at(7), (std::vector<uint32_t>{1002, 1004}));

    const sMonsterPattern* pattern = mTable.GetMonsterPattern(0, 3);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->mFlag, 1);  // the first block of id 3 wins
    ASSERT_EQ(pattern->mPoints.size(), 2u);
    EXPECT_EQ(pattern->mPoints[0].mPause, 44u);
    EXPECT_FLOAT_EQ(pattern->mPoints[1].mX, 40.0f);

    // Model sets go by map number, not by zone. Monster 1 stands in both groups of map 1 and
    // counts once.
    EXPECT_EQ(*mTable.GetMonsterModels(1), (cMonsterTable::ModelSet{1, 2}));
    EXPECT_EQ(*mTable.GetMonsterModels(2), (cMonsterTable::ModelSet{2}));
    EXPECT_EQ(mTable.GetMonsterModels(3), nullptr);
}

TEST_F(MonsterTableTest, AZoneKeepsItsFirstTables)
{
    WriteLists();
    Write("MonsterRegen5_1.txt", RegenGroup(1, 1));
    ASSERT_TRUE(mTable.LoadAll());
    ASSERT_TRUE(mTable.LoadZone(5, 1));
    Write("MonsterRegen6_1.txt", RegenGroup(1, 2));
    // The call succeeds without effect: zone 1 already has the tables of map 5, so the group of
    // map 6 does not enter.
    ASSERT_TRUE(mTable.LoadZone(6, 1));
    EXPECT_NE(mTable.GetRegenGroup(1, 5001), nullptr);
    EXPECT_EQ(mTable.GetRegenGroup(1, 6001), nullptr);
    EXPECT_TRUE(mTable.LoadZone(7, 2));  // no files: an empty zone
    EXPECT_TRUE(mTable.GetRegenInfoMap(2)->empty());
    Write("MonsterRegen65535_3.txt", RegenGroup(1, 1));
    ASSERT_TRUE(mTable.LoadZone(65535, 3));  // the highest map number loads once
    EXPECT_EQ(mTable.GetRegenInfoMap(3)->size(), 1u);
}

TEST_F(MonsterTableTest, PatternBlocksMustBeComplete)
{
    WriteLists();
    ASSERT_TRUE(mTable.LoadAll());
    // A point takes five values and this one has four. The map has no regeneration file, so the
    // pattern file alone makes LoadZone fail.
    Write("monsterpattern4_0.txt", "1 1 { 10 20 30 1 }");
    EXPECT_FALSE(mTable.LoadZone(4, 0));
    EXPECT_EQ(mTable.GetLoadError(), "./script/resource/monsterpattern4_0.txt:1: record cut short by the end of the file");
}
} // namespace

// LoadAll finds a mode file by the monster's index, m7_mode.txt for monster 7. Neither a broken
// file nor an absent one fails the load; GetModeAgent then gives nullptr for that class.
TEST_F(MonsterTableTest, ClassesWithASoundModeFileGetAModeAgent)
{
    Write("MonsterList.txt", MonsterRow(7) + MonsterRow(8) + MonsterRow(9));
    Write("MonsterSpeech.txt", "");
    Write("m7_mode.txt", "Header { death 5 }\nMode 0 { aggro }\n");
    Write("m8_mode.txt", "Mode 0 { death 5 }\n"); // broken: the class fights without modes
    ASSERT_TRUE(mTable.LoadAll()) << mTable.GetLoadError();
    ASSERT_NE(mTable.GetModeAgent(7), nullptr);
    EXPECT_EQ(mTable.GetModeAgent(7)->GetDeathList(), (std::vector<uint32_t>{5}));
    EXPECT_NE(mTable.GetModeAgent(7)->GetMode(0), nullptr);
    EXPECT_EQ(mTable.GetModeAgent(8), nullptr);
    EXPECT_EQ(mTable.GetModeAgent(9), nullptr);
}

// The drop-limit table: rows, the delay window and its draw, and the files it refuses.
#include "GameSrv/data/DropScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/data/tests/TableFixture.h"
#include "common/tests/TestPaths.h"

namespace
{
using DropScriptTest = TableFixture;

// A row has six numbers: the item, a period, the two factors that give the ends of the delay
// window, and two more factors, the last of them for the night. The row with five is therefore cut
// short.
TEST_F(DropScriptTest, RowsAndTheirWindows)
{
    // The period of item 12 times 2.0 is 4,000,000,000. That would fit an unsigned 32-bit number
    // but not a signed one, whose limit is 2,147,483,647, and the row is refused.
    struct Case
    {
        std::string text;
        bool loads;
        std::size_t rows;
        const char* error; // the end of the load error
    } cases[] = {
        {"", true, 0, ""},
        {"-- comment only\n", true, 0, ""},
        {"10 60000 0.5 0.75 1.0 1.5\n11 1000 0 0 1 1\n", true, 2, ""},
        {"10 60000 0.5 0.75 1.0\n", false, 0, "record cut short by the end of the file"},
        {"10 60000 0.5 0.75 1 1\n10 1 0 0 1 1\n", false, 1, "drop limit of item 10 repeated"},
        {"12 2000000000 2.0 0 1 1\n", false, 0, "drop limit of item 12: the delay window does not fit 32 bits"},
        {"13 60000 1" + std::string(45, '0') + " 0 1 1\n", false, 0,
         "drop limit of item 13: the delay window does not fit 32 bits"}, // an infinite product
    };
    for (const Case& c : cases)
    {
        Write("item_droplimit.txt", c.text);
        DropScript drops;
        EXPECT_EQ(drops.LoadItemDropLimit(), c.loads) << c.text;
        // Rows read before a failure stay in the map, which is why the repeated item 10 leaves one
        // row behind.
        EXPECT_EQ(drops.GetDropLimitMap().size(), c.rows) << c.text;
        const std::string& error = drops.GetLoadError();
        // The message starts with the file path, so only its end is compared. The minimum keeps
        // the start from wrapping below zero when the message is shorter than the expected text.
        // An empty expectation matches any message, and for those cases the return value above
        // decides.
        EXPECT_EQ(error.substr(error.size() - std::min(error.size(), std::strlen(c.error))), c.error) << c.text;
    }
    // A missing file is a failure, whereas the empty file above loads with no rows.
    Remove("item_droplimit.txt");
    DropScript missing;
    EXPECT_FALSE(missing.LoadItemDropLimit());
    EXPECT_EQ(missing.GetLoadError(), "./Script/resource/item_droplimit.txt: cannot be opened");
}

TEST_F(DropScriptTest, DelayIsDrawnInsideTheWindowOrIsTheMaximum)
{
    // A million table of one value, 0.5: every draw is 500,000.
    const std::string path = (mRoot / "million").string();
    {
        // The inner scope closes the stream, so the bytes are on disk before LoadMillion opens the
        // file.
        std::ofstream table(path, std::ios::binary);
        const unsigned char header[RAND_TABLE_HEADER_SIZE] = {0x52, 0x54, 1, 0, 0, 0};
        const double value = 0.5;
        table.write(reinterpret_cast<const char*>(header), sizeof(header));
        table.write(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    // Has to be loaded before the drop limits, because the delay is drawn while their rows are
    // read. DropScript is not given this object; it finds the table by itself.
    cRandomTable random;
    ASSERT_TRUE(random.LoadMillion(path.c_str()));
    Write("item_droplimit.txt", "10 60000 0.5 0.75 1.0 1.5\n11 60000 0.5 0.25 2 3\n12 60000 0.5 0.5 1 1\n");
    DropScript drops;
    ASSERT_TRUE(drops.LoadItemDropLimit()) << drops.GetLoadError();
    EXPECT_EQ(DROPSCRIPT, &drops);
    const DropLimit* window = drops.GetDropLimit(10);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->mPeriod, 60000);
    // The window is the period times each factor: 60000 * 0.5 = 30000 and 60000 * 0.75 = 45000.
    EXPECT_EQ(window->mDelayMin, 30000);
    EXPECT_EQ(window->mDelayMax, 45000);
    // The draw is reduced by the width of the window, 15000. 500000 leaves the remainder 5000, so
    // the delay is 35000. A remainder stays below the width, so a draw never reaches the maximum
    // itself.
    EXPECT_EQ(window->mDelay, 30000 + 500000 % 15000);
    EXPECT_FLOAT_EQ(window->mNightFactor, 1.5f);
    const DropLimit* inverted = drops.GetDropLimit(11);
    ASSERT_NE(inverted, nullptr);
    EXPECT_EQ(inverted->mDelayMax, 15000);
    EXPECT_EQ(inverted->mDelay, 15000); // the maximum lies below the minimum
    // Both ends are 30000 here. A width of zero cannot be a divisor, so this case too has to take
    // the maximum without a draw.
    EXPECT_EQ(drops.GetDropLimit(12)->mDelay, 30000);
    EXPECT_EQ(drops.GetDropLimit(13), nullptr);

    DropScript second; // the first stays the registered one
    EXPECT_EQ(DROPSCRIPT, &drops);
    drops.Release();
    EXPECT_TRUE(drops.GetDropLimitMap().empty());
}

// The end of the load error matches `tail`.
void ExpectErrorEnd(const DropScript& drops, const std::string& tail, const std::string& context)
{
    // Compares just the tail, since the message opens with the file path. The minimum makes a
    // message shorter than the tail compare as a whole instead of wrapping the start position.
    const std::string& error = drops.GetLoadError();
    EXPECT_EQ(error.substr(error.size() - std::min(error.size(), tail.size())), tail) << context;
}

TEST_F(DropScriptTest, SampleContentLoadsWhole)
{
    const std::filesystem::path content = std::filesystem::path(nyra::test::SourceDir()) / "data/Script/Resource";
    for (const char* name : {"Party_Exp.txt", "item_dropmoney.txt", "Item_DropN.txt", "Item_DropW.txt",
                             "Item_DropQ.txt", "item_droplist.txt", "item_droplimit.txt", "DropExpIncrease.txt",
                             "DropIncrease.txt", "item_gatheringmoney.txt", "item_gatheringn.txt",
                             "item_gatheringq.txt", "item_gatheringlist.txt", "item_gatheringlimit.txt",
                             "GatheringList.txt"})
        std::filesystem::copy_file(content / name, mRoot / "Script" / "Resource" / name);
    // The quest drops hang on the rabbits and the herb patches.
    cMonsterTable monsters;
    // The index operator creates the entry. Without monster 1001 in the table, its quest drop rows
    // would be refused as belonging to an unknown monster.
    monsters.GetMonsterScriptMap()[1001].mMonsterIdx = 1001;
    // Loaded ahead of the drop scripts for the same reason: the quest drops of gathering 1 need
    // their gathering to exist.
    cGatheringScript gatherings;
    ASSERT_TRUE(gatherings.Load()) << gatherings.GetLoadError();
    DropScript drops;
    ASSERT_TRUE(drops.LoadDropScripts(false)) << drops.GetLoadError();
    // The monster comes first and the quest second in this call, the reverse of their order in the
    // file.
    ASSERT_NE(drops.GetMonsterQuestDrop(1001, 9000), nullptr);
    EXPECT_EQ(drops.GetMonsterQuestDrop(1001, 9000)->front().mItemIdx, 7450u);
    ASSERT_NE(drops.GetGatheringQuestDrop(1, 9001), nullptr);
    EXPECT_EQ(drops.GetGatheringQuestDrop(1, 9001)->front().mItemIdx, 7451u);
    EXPECT_EQ(drops.GetDropLimitMap().size(), 2u);
    ASSERT_NE(drops.GetDropLimit(10002), nullptr);
    EXPECT_EQ(drops.GetDropLimit(10002)->mDelayMin, 1800000);
    ASSERT_NE(drops.GetMonsterMoney(1001), nullptr);
    ASSERT_NE(drops.GetMonsterClasses(1008), nullptr);
    EXPECT_EQ(drops.GetMonsterClasses(1008)->front().mGroups.size(), 2u);
    ASSERT_NE(drops.GetMonsterItemList(2), nullptr);
    EXPECT_EQ(drops.GetMonsterItemList(2)->mItems.front().mItemIdx, 10002);
    EXPECT_FLOAT_EQ(drops.GetPartyExp(102), 1.1f);

    Remove("item_gatheringlimit.txt"); // the last file: everything before it loads, then the load fails
    DropScript partial;
    EXPECT_FALSE(partial.LoadDropScripts(false));
    EXPECT_EQ(partial.GetLoadError(), "./Script/resource/item_gatheringlimit.txt: cannot be opened");
    // A failed load takes nothing back: tables read before the missing file can still be queried.
    EXPECT_NE(partial.GetGatheringItemList(101), nullptr);
    DropScript limitsOnly;
    // With true, the load passes although the gathering limit file is gone, and it leaves the
    // monster money unread.
    EXPECT_TRUE(limitsOnly.LoadDropScripts(true)) << limitsOnly.GetLoadError();
    EXPECT_EQ(limitsOnly.GetMonsterMoney(1001), nullptr);
}

// A block is a word in any letter case, an id, two pairs of extra rolls and a chance, and then
// pairs of a group and a weight up to the next word. "MONSTER 5 1 100 2 200 7 300 8 400" thus has
// the groups 7 and 8 with the weights 300 and 400.
TEST_F(DropScriptTest, ClassBlocks)
{
    struct Case
    {
        std::string text;
        bool loads;
        // Blocks of the same monster add up instead of counting as repeated. One cut short by the
        // end of the file is not added, so those cases expect 0.
        std::size_t blocks; // of monster 5
        std::size_t groups; // in its last block
        const char* error;
    } cases[] = {
        {"", true, 0, 0, ""},
        {"world 5 1 2 3 4 7 8\n", true, 0, 0, ""}, // another token where a block starts: nothing, no failure
        {"MONSTER 5 1 100 2 200 7 300 8 400\nMonster 5 0 0 0 0\n", true, 2, 0, ""},
        {"monster 5 1 100 2 200 7 300 8 400\nmonster 6 0 0 0 0 9 1\n", true, 1, 2, ""},
        {"monster 5 1 100 2 200 7\n", false, 0, 0, "record cut short by the end of the file"},
        {"monster 5 1 100\n", false, 0, 0, "record cut short by the end of the file"},
    };
    for (const Case& c : cases)
    {
        Write("Item_DropN.txt", c.text);
        DropScript drops;
        EXPECT_EQ(drops.LoadMonsterClasses(), c.loads) << c.text;
        const std::vector<DropClass>* blocks = drops.GetMonsterClasses(5);
        // No entry for the monster and an empty list both count as 0 blocks.
        EXPECT_EQ(blocks ? blocks->size() : 0u, c.blocks) << c.text;
        if (blocks && !blocks->empty())
        {
            EXPECT_EQ(blocks->back().mGroups.size(), c.groups) << c.text;
        }
        ExpectErrorEnd(drops, c.error, c.text);
    }
    // The gathering file has the same layout under another word. Here 2 and 500 are the first
    // pair, 1 and 600 the second, and 11 with the weight 700 is the only group.
    Write("item_gatheringn.txt", "Gathering 3 2 500 1 600 11 700\n");
    DropScript gathering;
    ASSERT_TRUE(gathering.LoadGatheringClasses()) << gathering.GetLoadError();
    const DropClass& block = gathering.GetGatheringClasses(3)->front();
    EXPECT_EQ(block.mExtraRollsA, 2);
    EXPECT_EQ(block.mChanceB, 600u);
    EXPECT_EQ(block.mGroups.front().mGroupIdx, 11);
    EXPECT_EQ(block.mGroups.front().mWeight, 700);
}

// A block starts with the lowest level, the highest level and two more numbers, of which the
// second is the type used for lookups. "world 10 12 0 3" is therefore found under type 3 at the
// levels 10, 11 and 12, and not under type 0.
TEST_F(DropScriptTest, LevelTypeBlocksCoverTheirLevels)
{
    Write("Item_DropW.txt", "world 10 12 0 3 1 100 0 0 7 500\nWORLD 12 11 0 3 0 0 0 0\n");
    DropScript drops;
    ASSERT_TRUE(drops.LoadDropWorld()) << drops.GetLoadError();
    const auto* at10 = drops.GetDropWorld(10, 3);
    ASSERT_NE(at10, nullptr);
    ASSERT_EQ(at10->size(), 1u);
    for (uint8_t level : {11, 12})
    {
        ASSERT_NE(drops.GetDropWorld(level, 3), nullptr);
        EXPECT_EQ(drops.GetDropWorld(level, 3)->front(), at10->front()); // the same record
    }
    EXPECT_EQ(drops.GetDropWorld(12, 3)->size(), 1u); // lowest above highest: no level gets it
    // The levels right outside the range find nothing, so both ends are inclusive and nothing
    // spreads further.
    EXPECT_EQ(drops.GetDropWorld(9, 3), nullptr);
    EXPECT_EQ(drops.GetDropWorld(13, 3), nullptr);
    EXPECT_EQ(drops.GetDropWorld(10, 0), nullptr);
}

TEST_F(DropScriptTest, RowTables)
{
    Write("item_droplist.txt", "4 100 500000 2\n5 200 1 1\n4 101 500000 70000\n");
    Write("item_dropmoney.txt", "7 50 10 20\n");
    Write("Party_Exp.txt", "101 1.5\n");
    Write("item_gatheringlimit.txt", "30001 60000\n");
    DropScript drops;
    ASSERT_TRUE(drops.LoadMonsterItemLists() && drops.LoadMonsterMoney() && drops.LoadPartyExp() &&
                drops.LoadGatheringLimit())
        << drops.GetLoadError();
    const DropItemList* group = drops.GetMonsterItemList(4);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->mItems.size(), 2u); // scattered rows in file order
    EXPECT_EQ(group->mItems[1].mItemIdx, 101);
    // 70000 - 65536 leaves 4464.
    EXPECT_EQ(group->mItems[1].mItemCount, static_cast<uint16_t>(70000)); // read as 16 bits
    EXPECT_EQ(drops.GetMonsterMoney(7)->mMaxMoney, 20);
    EXPECT_FLOAT_EQ(drops.GetPartyExp(101), 1.5f);
    // A key without a row answers zero and not an error; the gathering limit below does the same.
    EXPECT_FLOAT_EQ(drops.GetPartyExp(102), 0.0f);
    EXPECT_EQ(drops.GetGatheringLimit(30001), 60000);
    EXPECT_EQ(drops.GetGatheringLimit(30002), 0);

    struct Case
    {
        const char* file;
        const char* text;
        // A pointer to member carries no default argument, so the path that the calls above leave
        // out has to be given in each case.
        bool (DropScript::*load)(const char*);
        const char* path;
        const char* error;
    } failures[] = {
        {"item_dropmoney.txt", "7 50 10 20\n7 1 1 1\n", &DropScript::LoadMonsterMoney, ITEM_DROPMONEY_PATH,
         "money of 7 repeated"},
        {"Party_Exp.txt", "101 1\n101 2\n", &DropScript::LoadPartyExp, PARTY_EXP_PATH,
         "party experience key 101 repeated"},
        {"item_gatheringlimit.txt", "1 2\n1 3\n", &DropScript::LoadGatheringLimit, ITEM_GATHERINGLIMIT_PATH,
         "gathering limit of item 1 repeated"},
        {"item_droplist.txt", "4 100 500000\n", &DropScript::LoadMonsterItemLists, ITEM_DROPLIST_PATH,
         "record cut short by the end of the file"},
        {"Item_DropQ.txt", "1 999 20001 50\n", &DropScript::LoadMonsterQuestDrops, ITEM_DROPQ_PATH,
         "quest drop of an unknown monster 999"},
    };
    // No monster table exists in this test, so monster 999 cannot be known. The item list row
    // fails because it has three of its four numbers.
    for (const Case& c : failures)
    {
        Write(c.file, c.text);
        DropScript failing;
        EXPECT_FALSE((failing.*c.load)(c.path)) << c.text;
        ExpectErrorEnd(failing, c.error, c.text);
    }
}

// A row is the quest, the monster, the item and the rate. Rows that share quest and monster form
// one list in file order, so quest 7 has two entries and quest 8 has its own.
TEST_F(DropScriptTest, QuestDropsHangOnTheMonsterKinds)
{
    // Must exist and hold monster 1001 before the load, which checks each row against it.
    cMonsterTable monsters;
    monsters.GetMonsterScriptMap()[1001].mMonsterIdx = 1001;
    Write("Item_DropQ.txt", "7 1001 20001 50\n7 1001 20002 30\n8 1001 20003 100\n");
    DropScript drops;
    ASSERT_TRUE(drops.LoadMonsterQuestDrops()) << drops.GetLoadError();
    const std::vector<DropQ>* quest7 = drops.GetMonsterQuestDrop(1001, 7);
    ASSERT_NE(quest7, nullptr);
    ASSERT_EQ(quest7->size(), 2u);
    EXPECT_EQ((*quest7)[1].mItemIdx, 20002u);
    EXPECT_EQ((*quest7)[1].mRate, 30u);
    EXPECT_EQ(drops.GetMonsterQuestDrop(1001, 9), nullptr);
    EXPECT_EQ(drops.GetMonsterQuestDrop(1002, 7), nullptr);
    // The monster table is still alive here, so the empty answer below comes from Release itself
    // and not from the end of the table.
    drops.Release();
    EXPECT_EQ(drops.GetMonsterQuestDrop(1001, 7), nullptr);
}

TEST_F(DropScriptTest, IncreaseFiles)
{
    // Section 2 is skipped and the next token read as a selector.
    Write("DropExpIncrease.txt", "2 0 { -10 0.5 -5 0.8 3 1.5 } 1 { 0 2.0 }\n");
    // There are no rows for section 1 in this file, so its drop lookups below answer 1.
    Write("DropIncrease.txt", "0 { -10 0.5 -5 0.8 }\n");
    DropScript drops;
    ASSERT_TRUE(drops.LoadExpIncrease() && drops.LoadDropIncrease()) << drops.GetLoadError();
    // The two tables answer differently when a difference has no row. Experience gives 0 below the
    // lowest row and in a gap, and the factor of the highest row above it. Drops give the factor
    // of the lowest row below it, and 1 in a gap or above the highest row. So -7, between -10 and
    // -5, yields 0 for experience but 1 for drops.
    struct Lookup
    {
        int section;
        int8_t difference;
        float exp;
        float drop;
    } lookups[] = {
        {0, -11, 0.0f, 0.5f}, // below the lowest row
        {0, -10, 0.5f, 0.5f},
        {0, -7, 0.0f, 1.0f},  // no row
        {0, -5, 0.8f, 0.8f},
        {0, 3, 1.5f, 1.0f},
        {0, 100, 1.5f, 1.0f}, // above the highest row
        {1, 0, 2.0f, 1.0f},
        {1, 50, 2.0f, 1.0f},
        {7, -5, 0.8f, 0.8f},  // any other section is section 0
    };
    for (const Lookup& l : lookups)
    {
        // The cast prints the difference as a number; an int8_t would go to the stream as a
        // character.
        EXPECT_FLOAT_EQ(drops.GetDropExpIncrease(l.section, l.difference), l.exp) << int(l.difference);
        EXPECT_FLOAT_EQ(drops.GetDropIncrease(l.section, l.difference), l.drop) << int(l.difference);
    }

    // A section is its number and, in braces, pairs of a level difference and a factor. A factor
    // of 0 is refused in both files, a difference may appear once per section, and the range check
    // depends on the file.
    struct Failure
    {
        const char* text;
        // Chooses both the file to write and the loader to run, which have to match.
        bool exp;
        const char* error;
    } failures[] = {
        {"0 { -5 0 }", true, "level difference -5 has the factor 0"},
        {"0 { -5 0.0 }", false, "level difference -5 has the factor 0"},
        {"0 { 120 1 }", true, "level difference 120 out of range"},
        {"0 { -120 1 }", false, "level difference -120 out of range"},
        {"0 { 5 1 5 2 }", false, "level difference 5 repeated"},
        {"0 -5 1", false, "\"{\" expected, \"-5\" found"},
        {"0 { -5", false, "record cut short by the end of the file"},
    };
    for (const Failure& f : failures)
    {
        Write(f.exp ? "DropExpIncrease.txt" : "DropIncrease.txt", f.text);
        DropScript failing;
        EXPECT_FALSE(f.exp ? failing.LoadExpIncrease() : failing.LoadDropIncrease()) << f.text;
        ExpectErrorEnd(failing, f.error, f.text);
    }
    Write("DropIncrease.txt", "0 { 120 1.5 }");
    DropScript above;
    EXPECT_TRUE(above.LoadDropIncrease()) << above.GetLoadError(); // only the exp file is bounded above
}
} // namespace

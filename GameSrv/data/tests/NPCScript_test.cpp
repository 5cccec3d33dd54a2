/*
 * Checks how cNPCScript reads the NPC list, the service blocks of the NPCs and their placement on
 * maps. Load reads the first two files together, while LoadRegen works without them and files
 * placements by group. The service parser is lenient inside a block, passing over unknown words
 * and surplus values, but strict about repeated NPCs and the keyword at the top level. Placement
 * keys are map * 1000 plus the row's number.
 */
#include "GameSrv/data/NPCScript.h"

#include <gtest/gtest.h>

#include "TableFixture.h"

namespace
{
class NPCScriptTest : public TableFixture
{
protected:
    void WriteLists(const std::string& funcs)
    {
        // The columns are number, first text, type, second text and four values, so 101 has the
        // texts "5" and "7" around type 3.
        Write("NPCList.txt", "101 5 3 7 0 0 0 0\n102 0 0 0 1 2 3 4\n");
        Write("NPC_Func.txt", funcs);
    }

    std::string Rows(unsigned count)
    {
        std::string text;
        for (unsigned i = 0; i < count; ++i)
            text += "101 " + std::to_string(i) + " 10 90\n";
        return text;
    }

    cNPCScript mTable;
};

TEST_F(NPCScriptTest, NpcListAndFunctions)
{
    // NPCs 103 and 104 are not in NPCList.txt and still get function records, so the two files are
    // not checked against each other here.
    WriteLists("npc_telling 101 {\n"
               "  page 1 { text \"hello\" answer EVENT_YES }\n"
               "  store warehouse disjoint guild deal theme 12 exchange\n"
               "  tarot 4 { 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 } wave 9\n"
               "}\n"
               "npc_telling 102 { spread { 5 6 x 7 } }\n"
               "npc_telling 104 { fortunespread { 1 2 3 4 5 6 7 } guild }\n"
               "npc_telling 103 store\n");
    ASSERT_TRUE(mTable.Load()) << mTable.GetLoadError();
    const NpcListRecord* npc = mTable.GetNPCList(101);
    ASSERT_NE(npc, nullptr);
    EXPECT_STREQ(npc->mFirstText, "5");
    EXPECT_STREQ(npc->mSecondText, "7");
    EXPECT_EQ(npc->mType, 3);
    EXPECT_EQ(mTable.GetNPCList(102)->mValues[3], 4u);

    const NpcFuncRecord* func = mTable.GetNpcFunc(101);
    ASSERT_NE(func, nullptr);
    // Seven service keywords: the first five kinds stay; the theme value is still read.
    EXPECT_EQ(func->mKindCount, 5);
    // In file order the kinds are store, warehouse, disjoint, guild and deal. Theme comes sixth,
    // so IsHaveNpcFunc denies it although mTheme is 12.
    EXPECT_EQ(func->mKinds[4], NPC_FUNC_DEAL);
    EXPECT_EQ(func->mTheme, 12);
    EXPECT_EQ(func->mTarot, 4);
    // The list gives 25 numbers; slot 21 holds the 22nd, and the numbers after it do not disturb
    // the wave value that follows the list.
    EXPECT_EQ(func->mTarotList[21], 22);
    EXPECT_EQ(func->mWave, 9);  // the block goes on after the tarot list
    EXPECT_TRUE(mTable.IsHaveNpcFunc(101, NPC_FUNC_GUILD));
    EXPECT_FALSE(mTable.IsHaveNpcFunc(101, NPC_FUNC_THEME));

    const NpcFuncRecord* spread = mTable.GetNpcFunc(102);
    EXPECT_EQ(spread->mKindCount, 0);
    // The word x inside the list is skipped and takes no slot, so 7 follows 6 directly.
    EXPECT_EQ(spread->mSpreadCount, 3);
    EXPECT_EQ(spread->mSpreadList[2], 7);
    // A spread list keeps five values and the block goes on after it.
    const NpcFuncRecord* longSpread = mTable.GetNpcFunc(104);
    EXPECT_EQ(longSpread->mSpreadCount, 5);
    EXPECT_EQ(longSpread->mSpreadList[4], 5);
    EXPECT_TRUE(mTable.IsHaveNpcFunc(104, NPC_FUNC_GUILD));
    // A block without its brace is entered empty.
    ASSERT_NE(mTable.GetNpcFunc(103), nullptr);
    EXPECT_EQ(mTable.GetNpcFunc(103)->mKindCount, 0);
    EXPECT_FALSE(mTable.IsHaveNpcFunc(105, NPC_FUNC_STORE));
    EXPECT_EQ(NPCSCRIPT, &mTable);
}

TEST_F(NPCScriptTest, RefusedFiles)
{
    struct Case
    {
        const char* list;
        const char* funcs;
        const char* error;
    } cases[] = {
        {"1 0 0 0 0 0 0 0\n1 0 0 0 0 0 0 0\n", "", "./Script/Resource/NPCList.txt:2: NPC 1 repeated"},
        {"1 0 0 0 0 0 0", "", "./Script/Resource/NPCList.txt:1: record cut short"},
        {"", "npc_telling 5 { }\nnpc_telling 5 { }\n", "./Script/Resource/NPC_Func.txt:2: npc_telling 5 repeated"},
        {"", "store 5 { }\n", "./Script/Resource/NPC_Func.txt:1: npc_telling expected"},
    };
    for (const Case& c : cases)
    {
        Write("NPCList.txt", c.list);
        Write("NPC_Func.txt", c.funcs);
        cNPCScript table;
        EXPECT_FALSE(table.Load());
        EXPECT_EQ(table.GetLoadError().rfind(c.error, 0), 0u) << table.GetLoadError();
    }
    // NPCList.txt from the last case is still there, so it is the absent function file that fails
    // the load.
    Remove("NPC_Func.txt");
    cNPCScript table;
    EXPECT_FALSE(table.Load());
}

TEST_F(NPCScriptTest, PlacementRowBounds)
{
    struct Case
    {
        unsigned rows;
        // With row numbers added to map * 1000, 999 is the last one that stays below the keys of
        // the next map.
        bool loads;
    } cases[] = {{999, true}, {1000, false}};
    for (const Case& c : cases)
    {
        Write("NPCRegen3_0.txt", Rows(c.rows));
        cNPCScript table;
        EXPECT_EQ(table.LoadRegen(3, 0), c.loads) << c.rows;
    }
}

TEST_F(NPCScriptTest, PlacementKeysAndDirections)
{
    // Rows are counted whether or not they name an NPC: the row of NPC 0 is number 1, so the
    // quoted row is the seventh and has the key 3007.
    Write("NPCRegen3_0.txt", "0 1 1 0\n101 1 1 0\n101 2 2 0\n101 3 3 0\n101 4 4 0\n101 5 5 0\n"
                             "\"102\" 700.5 800 180\n");
    ASSERT_TRUE(mTable.LoadRegen(3, 256));  // group 256 is group 0
    const NpcRegenSet* set = mTable.GetRegenSet(0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count(3007), 1u);
    const NpcRegenRecord& seventh = *set->at(3007);
    EXPECT_EQ(seventh.mMapNumber, 3);
    EXPECT_FLOAT_EQ(seventh.mX, 700.5f);
    EXPECT_EQ(seventh.mDirection, 3.1415927f);
    // Quotes are no separators here: the quoted number reads as 0.
    EXPECT_EQ(seventh.mNpcNumber, 0u);
    const NpcNumberSet* npcs = mTable.GetMapNpcSet(3);
    ASSERT_NE(npcs, nullptr);
    EXPECT_EQ(npcs->size(), 1u);  // 0 is no NPC; 101 once
}

TEST_F(NPCScriptTest, FieldServerLoadsEveryMap)
{
    Write("NPCRegen2_1.txt", "101 1 1 0\n");
    Write("NPCRegen22_1.txt", "102 1 1 90\n102 2 2 90\n");
    ASSERT_TRUE(mTable.LoadRegen(0, 1));  // map 5 and the others have no file: no NPCs there
    const NpcRegenSet* set = mTable.GetRegenSet(1);
    ASSERT_NE(set, nullptr);
    // One row of map 2 and two of map 22 share the set of group 1.
    EXPECT_EQ(set->size(), 3u);
    EXPECT_EQ(set->count(22002), 1u);
    EXPECT_EQ(mTable.GetMapNpcSet(5), nullptr);
    // The row lacks its direction. One broken file among the maps is enough to fail the whole
    // load, while absent files are accepted.
    Write("NPCRegen5_1.txt", "101 1 1");
    cNPCScript broken;
    EXPECT_FALSE(broken.LoadRegen(0, 1));
}
} // namespace

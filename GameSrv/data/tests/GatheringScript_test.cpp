// Gathering kinds and regeneration groups, vehicles and default quick slots.
#include "GameSrv/data/GatheringScript.h"

#include <gtest/gtest.h>

#include "GameSrv/data/QuickSlotScript.h"
#include "GameSrv/data/VehicleScript.h"
#include "TableFixture.h"

namespace
{
using GatheringScriptTest = TableFixture;

TEST_F(GatheringScriptTest, ListRows)
{
    Write("GatheringList.txt", "1 0 0 herb 0 plant 0 301 2 0 1 1 5 0 0 0\n");
    cGatheringScript table;
    ASSERT_TRUE(table.Load()) << table.GetLoadError();
    ASSERT_NE(table.Find(1), nullptr);
    EXPECT_EQ(table.Find(1)->mRequiredItem, 301u);
    EXPECT_TRUE(table.Find(1)->mFlag);  // any value but 0
    EXPECT_EQ(table.Find(1)->mMakeSkillLevel, 5);
    Write("GatheringList.txt", "1 0 0 herb 0 plant 0 301 2 0 1 1 5 0 0 0\n1 0 0 herb 0 plant 0 0 0 0 1 1 5 0 0 0\n");
    cGatheringScript repeated;
    EXPECT_FALSE(repeated.Load());
}

TEST_F(GatheringScriptTest, RegenerationGroups)
{
    struct Case
    {
        std::string text;
        bool loads;
    } cases[] = {
        {"12 30000 5000 {\n 1 100 200 90 0\n \"1\" 300 400 0 0\n}\n", true},
        {"12 30000 5000 { }\n", false},                      // a group without points
        {"12 30000 5000\n 1 100 200 90 0\n}\n", false},       // no brace
        {"12 30000 5000 { 1 100 200 90 0 }\n12 1 1 { 1 1 1 1 1 }\n", false},
        {"12 30000 5000 { 1 100 200", false},
        {"", true},
    };
    for (const Case& c : cases)
    {
        Write("GatheringRegen4_0.txt", c.text);
        cGatheringScript table;
        EXPECT_EQ(table.LoadRegen(4, 0), c.loads) << c.text << table.GetLoadError();
    }
    Write("GatheringRegen4_0.txt", cases[0].text);
    cGatheringScript table;
    ASSERT_TRUE(table.LoadRegen(4, 0));
    const GatheringRegenGroup* group = table.GetGatheringRegen(0, 4012);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->mDelay, 30000u);
    ASSERT_EQ(group->mPoints.size(), 2u);
    EXPECT_EQ(group->mPoints[1]->mGatheringId, 1u);  // quotes separate here
    EXPECT_EQ(group->mPoints[0]->mMapNumber, 4);
    EXPECT_FLOAT_EQ(group->mPoints[0]->mDirection, 3.1415927f / 2.0f);
    EXPECT_EQ(table.GetGatheringRegen(1, 4012), nullptr);
}

TEST_F(GatheringScriptTest, FieldServerWithoutFiles)
{
    Write("GatheringRegen2_0.txt", "1 10 0 { 1 0 0 0 0 }\n");
    cGatheringScript table;
    ASSERT_TRUE(table.LoadRegen(0, 0));  // map 7 has no file and no gathering points
    EXPECT_NE(table.GetGatheringRegen(0, 2001), nullptr);
    EXPECT_EQ(table.GetRegenSet(0)->size(), 1u);
}

TEST_F(GatheringScriptTest, Vehicles)
{
    Write("vehiclelist.txt", "1 45.5 horse brown 0 0 0 0\n");
    cVehicleScript table;
    ASSERT_TRUE(table.Load());
    EXPECT_FLOAT_EQ(table.Find(1)->mSpeed, 45.5f);
    EXPECT_EQ(table.Find(1)->mSecondText, "brown");
    Write("vehiclelist.txt", "1 45.5 horse brown 0 0 0\n");
    cVehicleScript shortRow;
    EXPECT_FALSE(shortRow.Load());
}

TEST_F(GatheringScriptTest, QuickSlotRows)
{
    Write("Default_QuickSlot.txt", "0 3 x 1 500\n3 3 x 2 600\n5 49 x 9 700\n");
    cQuickSlotScript table;
    ASSERT_TRUE(table.Load()) << table.GetLoadError();
    for (uint32_t job : {1000u, 2000u, 6000u, 3000u, 4000u})
    {
        EXPECT_EQ(table.GetJobBlock(job)->mSlots[3].mKind, 4) << job;
        EXPECT_EQ(uint32_t{table.GetJobBlock(job)->mSlots[3].mId}, 500u) << job;
    }
    EXPECT_EQ(table.GetJobBlock(5000)->mSlots[3].mKind, 2);  // job column 3 is block 2
    EXPECT_EQ(uint32_t{table.GetJobBlock(5000)->mSlots[3].mId}, 600u);
    EXPECT_EQ(table.GetJobBlock(3000)->mSlots[49].mKind, 0);
    EXPECT_EQ(table.GetJobBlock(2500), nullptr);

    for (const char* text : {"7 0 x 1 1\n", "-1 0 x 1 1\n", "1 50 x 1 1\n", "1 0 x 1"})
    {
        Write("Default_QuickSlot.txt", text);
        cQuickSlotScript broken;
        EXPECT_FALSE(broken.Load()) << text;
    }
}
} // namespace

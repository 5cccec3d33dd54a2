/*
 * Loads the six wave tables together and checks their look-ups, then replaces one file at a time
 * to see whether the whole load is refused. WriteAll supplies a set that loads, so the result of a
 * case depends on the one file it replaces.
 */
#include "GameSrv/data/WaveScript.h"

#include <gtest/gtest.h>

#include "TableFixture.h"

namespace
{
class WaveScriptTest : public TableFixture
{
protected:
    void WriteAll()
    {
        // The second number is a bit mask: 3 adds the row to lists 0 and 1, 4 to list 2 only. The
        // 1000000 in list 2 is exactly the limit and still loads. Keywords match in either case.
        Write("Item_DropWave.txt", "wave 701 3 600000 301 1\nWAVE 701 4 1000000 302 2\n");
        Write("wave_monster.txt", "1 0 0 0 0 0 0 0 { group 1001 1002 group 1003 }\n2 0 0 0 0 0 0 0 { }\n");
        Write("wave_partyweight.txt", "party 1 2 3 10 20 30 40\nParty 99 0 0\n");
        Write("wave_rewardstep.txt", "5 301 1\n5 302 2\n");
        Write("wave_exp.txt", "1 2 3 1.5 2.5\n");
        Write("wave_mission.txt", "mission 7 { type 2 time 60 buff 1 monbuff 2 timeminus 3 jumpstep 4 buff 5 buff 6 }\n"
                                  "mission 8 { time 30 }\n");
    }

    cWaveScript mTable;
};

TEST_F(WaveScriptTest, LoadsEveryTable)
{
    WriteAll();
    ASSERT_TRUE(mTable.Load()) << mTable.GetLoadError();
    const WaveDropRecord* drop = mTable.GetWaveDrop(701);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->mTotals[0], 600000u);
    EXPECT_EQ(drop->mTotals[2], 1000000u);
    EXPECT_EQ(drop->mItems[1].count(301), 1u);
    ASSERT_NE(mTable.GetWaveMonster(1), nullptr);
    EXPECT_EQ(mTable.GetWaveMonster(1)->mGroups.size(), 2u);
    EXPECT_EQ(mTable.GetWaveMonster(1)->mGroups[0][1], 1002u);
    EXPECT_TRUE(mTable.GetWaveMonster(2)->mGroups.empty());
    ASSERT_NE(mTable.GetPartyWeight(1, 2, 3), nullptr);
    // The numbers after the three keys are taken in pairs, so 10 20 30 40 gives two entries.
    EXPECT_EQ(mTable.GetPartyWeight(1, 2, 3)->size(), 2u);
    // A row with keys but no pairs is found and empty, which differs from the null of an unknown
    // key.
    EXPECT_TRUE(mTable.GetPartyWeight(99, 0, 0)->empty());
    EXPECT_EQ(mTable.GetRewardStep(5)->size(), 2u);
    EXPECT_FLOAT_EQ(mTable.GetWaveExp(1, 2, 3)->mValue2, 2.5f);
    // Six entry keywords keep the first four.
    const WaveMissionRecord* mission = mTable.GetWaveMission(7);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->mType, 2);
    // Type and time are not entries. Of buff, monbuff, timeminus, jumpstep, buff and buff, the
    // last two are dropped without failing the load.
    EXPECT_EQ(mission->mEntryCount, 4u);
    EXPECT_EQ(mission->mEntries[3].mKind, WAVE_MISSION_JUMPSTEP);
    EXPECT_EQ(mission->mEntries[3].mValue, 4u);
    EXPECT_EQ(mTable.GetWaveMission(8)->mType, 4);  // no type in the block
    EXPECT_EQ(mTable.GetWaveMission(9), nullptr);
}

TEST_F(WaveScriptTest, RefusedTables)
{
    // In the second case the totals reach 600000 + 500000 = 1100000. In the third, 4294967295 + 2
    // would wrap to 1 in 32 bits and look small. An empty file is refused for the party weights
    // but accepted for wave_exp.txt, and "party 1 2 3 10" fails because its last pair is
    // incomplete.
    struct Case
    {
        const char* file;
        const char* text;
        bool loads;
    } cases[] = {
        {"Item_DropWave.txt", "wave 702 1 1 301 1\n", false},
        {"Item_DropWave.txt", "wave 701 3 600000 301 1\nwave 701 3 500000 302 1\n", false},  // bit 1 over 1,000,000
        {"Item_DropWave.txt", "wave 701 1 4294967295 301 1\nwave 701 1 2 302 1\n", false}, // no wrap below the limit
        {"Item_DropWave.txt", "wave 701 1 1 301 1\nwave 701 1 1 301 1\n", false},
        {"Item_DropWave.txt", "drop 701 1 1 301 1\n", false},
        {"wave_monster.txt", "1 0 0 0 0 0 0 0 { 1001 }\n", false},
        {"wave_monster.txt", "1 0 0 0 0 0 0 0 { group 1 }\n1 0 0 0 0 0 0 0 { }\n", false},
        {"wave_monster.txt", "1 0 0 0 0 0 0 0 { group 1\n", false},
        {"wave_partyweight.txt", "party 1 100 3\n", false},
        {"wave_partyweight.txt", "", false},
        {"wave_partyweight.txt", "party 1 2 3 10\n", false},
        {"wave_partyweight.txt", "party 1 2 3\nparty 1 2 3\n", false},
        {"wave_exp.txt", "", true},
        {"wave_exp.txt", "1 2 3 1 1\n1 2 3 1 1\n", false},
        {"wave_mission.txt", "mission 1 { type 3 }\n", false},
        {"wave_mission.txt", "mission 1 { type 1 buff 2", true},  // the end of the file closes the block
        {"wave_mission.txt", "mission 1 { }\nmission 1 { }\n", false},
        {"wave_mission.txt", "type 1\n", false},
    };
    for (const Case& c : cases)
    {
        // Puts back the file changed by the previous case before the next one is replaced.
        WriteAll();
        Write(c.file, c.text);
        cWaveScript table;
        EXPECT_EQ(table.Load(), c.loads) << c.file << ": " << c.text << table.GetLoadError();
    }
}
} // namespace

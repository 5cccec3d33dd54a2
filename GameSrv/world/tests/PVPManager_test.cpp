// The PvP manager's start: every server loads the PvP tables; a PvP server also needs its channel's arena, a start
// time and both team starts, and says which is missing.
#include "GameSrv/world/PVPManager.h"

#include <gtest/gtest.h>

#include <string>

#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/tests/TableFixture.h"

namespace
{
constexpr const char* ARENAS = "101 15 2 8 1 1 1 1 1 { 1 100 0 0 0 0 }\n102 20 2 8 1 1 1 1 1 { 1 100 0 0 0 0 }\n";
constexpr const char* TEAM_STARTS = "210101 W 101 1 1 10 0 0 0 0\n210102 E 101 9 9 10 0 0 0 0\n"
                                    "210201 S 102 1 1 10 0 0 0 0\n210202 N 102 9 9 10 0 0 0 0\n";

using PVPManagerTest = TableFixture;

TEST_F(PVPManagerTest, APvPServerNeedsItsArenaStartTimesAndTeamStarts)
{
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t channel;
        const char* arenas;
        const char* times;
        const char* starts;
        const char* reason; // empty: the start goes on
    } cases[] = {
        {0, 0, "", "", "", ""}, // a field server reads no start times and needs no arena
        {1, 101, ARENAS, "101 12 0\n", TEAM_STARTS, ""},
        {1, 102, ARENAS, "101 12 0\n102 21 0\n", TEAM_STARTS, ""},
        {1, 102, "101 15 2 8 1 1 1 1 1 { 1 100 0 0 0 0 }\n", "102 21 0\n", TEAM_STARTS,
         "pvp_map has no arena of channel 102"},
        {1, 101, ARENAS, "102 21 0\n", TEAM_STARTS, "pvp_time has no start time of channel 101"},
        {1, 102, ARENAS, "102 21 0\n", "210201 S 102 1 1 10 0 0 0 0\n",
         "MapChangePos has no team start 210202 of channel 102"},
        {1, 101, ARENAS, "101 12\n", TEAM_STARTS, "pvp_time.txt:1:"}, // the loader's own reason
    };
    Write("pvp_character.txt", "");
    Write("MapData.txt", "101 101 0 0 0 0 0 1 0 0 0 0 1.0\n102 102 0 0 0 0 0 1 0 0 0 0 1.0\n");
    for (const Case& c : cases)
    {
        Write("pvp_map.txt", c.arenas);
        Write("pvp_time.txt", c.times);
        Write("MapChangePos.txt", c.starts);
        cStageScript stages;
        ASSERT_TRUE(stages.Load()) << stages.GetLoadError();
        cPVPManager pvp;
        const bool started = pvp.Init(c.kind, c.channel);
        EXPECT_EQ(started, *c.reason == '\0') << c.channel << " " << c.times;
        if (*c.reason == '\0')
        {
            EXPECT_EQ(pvp.GetLoadError(), "");
        }
        else
        {
            EXPECT_NE(pvp.GetLoadError().find(c.reason), std::string::npos) << pvp.GetLoadError();
        }
        pvp.Release();
    }
}
} // namespace

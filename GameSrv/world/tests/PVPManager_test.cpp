// The PvP manager: its start (every server loads the PvP tables; a PvP server also needs its channel's arena, a start
// time, both team starts and level blocks that share no level, and says which is missing), the calendar of its
// events, the countdown and registration told to every server, and the draw of the registrations into teams.
#include "GameSrv/world/PVPManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/data/PvPScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/tests/TableFixture.h"
#include "GameSrv/db/PvPRecords.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/services/LinkSends.h"
#include "common/net/ServerMessages.h"

namespace
{
// Arenas 101 and 102 each have one level block from 1 to 100, so no level can lie in two blocks
// and a start that fails with this table fails for another reason.
constexpr const char* ARENAS = "101 15 2 8 1 1 1 1 1 { 1 100 0 0 0 0 }\n102 20 2 8 1 1 1 1 1 { 1 100 0 0 0 0 }\n";
// Each channel has two team starts whose ids carry the channel: 210101 and 210102 for 101, 210201
// and 210202 for 102. Both must be there, so the case that writes just 210201 fails on 210202.
constexpr const char* TEAM_STARTS = "210101 W 101 1 1 10 0 0 0 0\n210102 E 101 9 9 10 0 0 0 0\n"
                                    "210201 S 102 1 1 10 0 0 0 0\n210202 N 102 9 9 10 0 0 0 0\n";

using PVPManagerTest = TableFixture;

// Each case writes its three tables, loads the stages and starts a new manager, so nothing carries
// over from the case before. The failing cases break one requirement at a time, which ties the
// reason found in GetLoadError to that requirement.
TEST_F(PVPManagerTest, APvPServerNeedsItsArenaStartTimesAndTeamStarts)
{
    struct Case
    {
        // 0 starts a field server and 1 a PvP server. Only the latter is held to the arena, start
        // time and team start of its channel.
        std::uint32_t kind;
        std::uint32_t channel;
        const char* arenas;
        const char* times;
        const char* starts;
        // Compared as a part of the load error, not as the whole text, so a prefix such as
        // "pvp_time.txt:1:" is enough for a reason the table loader words itself.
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
        {1, 101, "101 15 2 8 1 1 1 1 1 { 1 50 0 0 0 0\n 50 100 0 0 0 0 }\n", "101 12 0\n", TEAM_STARTS,
         "level 50 lies in two level blocks of pvp_map 101"},
    };
    // These two tables are the same for all cases and are written once. The three that vary are
    // written anew inside the loop, before anything is loaded.
    Write("pvp_character.txt", "");
    Write("MapData.txt", "101 101 0 0 0 0 0 1 0 0 0 0 1.0\n102 102 0 0 0 0 0 1 0 0 0 0 1.0\n");
    for (const Case& c : cases)
    {
        Write("pvp_map.txt", c.arenas);
        Write("pvp_time.txt", c.times);
        Write("MapChangePos.txt", c.starts);
        cStageScript stages;
        // The stages come before the manager's Init. An ASSERT stops the test here, because a
        // broken stage table would otherwise show up as a misleading reason from the manager.
        ASSERT_TRUE(stages.Load()) << stages.GetLoadError();
        cPVPManager pvp;
        const bool started = pvp.Init(c.kind, c.channel);
        // An empty reason means that the start must succeed, so one comparison covers both
        // outcomes. The channel and times are printed to tell the cases apart.
        EXPECT_EQ(started, *c.reason == '\0') << c.channel << " " << c.times;
        if (*c.reason == '\0')
        {
            EXPECT_EQ(pvp.GetLoadError(), "");
        }
        else
        {
            EXPECT_NE(pvp.GetLoadError().find(c.reason), std::string::npos) << pvp.GetLoadError();
        }
        // Release runs after a refused Init as well as after a good one, so it has to cope with a
        // manager that stopped partway through its start.
        pvp.Release();
    }
}

// Gives the moment in December 2026 as local time, the same reading in which the start times of
// pvp_time.txt are compared. std::tm counts years from 1900 and months from 0, hence the
// subtraction and the 11.
std::time_t LocalTime(int day, int hour, int minute, int second = 0)
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value makes mktime work out itself whether daylight saving applies. A fixed 0 or
    // 1 could shift the hour in some time zones.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// What the manager told the other servers, as short lines.
class cRecordingLinks final : public cLinkSends
{
public:
    // The sends that have nothing to do with PvP report success and leave no line, so the tests
    // can compare the whole of lines with what the manager said.
    bool SendFriendStatus(const void*, std::uint32_t) override { return true; }
    bool SendGuildSync(const void*, std::uint32_t) override { return true; }
    bool SendRegenSync(std::uint16_t, std::uint32_t) override { return true; }
    bool SendPVPNotice(std::uint8_t minutes, std::uint8_t channel, std::uint32_t) override
    {
        // to_string promotes the byte to an int, so 5 becomes the text "5" and not a control
        // character.
        lines.push_back("notice " + std::to_string(minutes) + " @" + std::to_string(channel));
        return true;
    }
    bool SendPVPStatus(std::uint8_t status, std::uint16_t channel, std::uint32_t) override
    {
        lines.push_back("status " + std::to_string(status) + " @" + std::to_string(channel));
        return true;
    }
    bool SendPVPTeam(const void* body, std::uint32_t length) override
    {
        // The bytes are copied because the body is the sender's buffer, while the test decodes the
        // message after the call has returned.
        team.assign(static_cast<const char*>(body), static_cast<const char*>(body) + length);
        lines.push_back("team");
        return true;
    }
    bool SendThemeStatus(std::uint8_t) override { return true; }
    bool SendDropLimit(std::uint32_t, const LogTimestamp&, const LogTimestamp&) override { return true; }
    bool SendLogRecord(const void*, std::uint32_t) override { return true; }

    std::vector<std::string> lines;
    std::vector<char> team;
};

// Starts a manager for channel 101 at 13:00 on the 17th with a clock that the test sets by hand.
// Process takes the frame's milliseconds separately from that clock, so a test can move the
// calendar without frames, or run frames without moving the calendar.
class PVPScheduleTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        Write("pvp_character.txt", "");
        Write("MapData.txt", "101 101 0 0 0 0 0 1 0 0 0 0 1.0\n102 102 0 0 0 0 0 1 0 0 0 0 1.0\n");
        Write("MapChangePos.txt", TEAM_STARTS);
        // The times are out of order on purpose and include one of another channel. The manager
        // has to pick 20:00 and 12:00 of channel 101 and must not be drawn to 9:00 of channel 102.
        Write("pvp_time.txt", "101 20 0\n101 12 0\n102 9 0\n");
        // Two level blocks, 1 to 30 and 31 to 100, with teams of 3 to 6 a side. The draw and the
        // highest level of a block are checked against these numbers.
        Write("pvp_map.txt", "101 15 3 6 1 1 1 1 1 { 1 30 0 0 0 0\n 31 100 0 0 0 0 }\n");
        ASSERT_TRUE(mStages.Load()) << mStages.GetLoadError();
        mNow = LocalTime(17, 13, 0);
        // The outlets go in before Init because the start itself reads the clock and posts a
        // request to the database. The lambda reads mNow at each call, so assigning mNow is enough
        // to change the time.
        mPvP.UseOutlets(&mLinks, &mPosts, [this] { return mNow; });
        ASSERT_TRUE(mPvP.Init(cPvPScript::kPvPServer, 101)) << mPvP.GetLoadError();
    }
    void TearDown() override
    {
        mPvP.Release();
        TableFixture::TearDown();
    }

    // Frames of `step` ms until `ms` passed, the calendar moving along.
    void Run(std::uint32_t ms, std::uint32_t step = 1000)
    {
        // Calls Process once per step, so 300'000 ms at the default step are 300 frames.
        for (std::uint32_t passed = 0; passed < ms; passed += step)
        {
            // The calendar counts whole seconds. A step below 1000 would add 0 here, so such short
            // frames leave it where it is.
            if (step >= 1000)
                mNow += step / 1000;
            // The calendar moves before the frame, so the first frame of a run already sees the
            // later second.
            mPvP.Process(step, 0);
        }
    }

    cStageScript mStages;
    cRecordingLinks mLinks;
    cRecordingPort mPosts;
    std::time_t mNow = 0;
    // Declared last so that it is destroyed first: it holds pointers to mLinks and mPosts and a
    // clock that reads mNow.
    cPVPManager mPvP;
};

TEST_F(PVPScheduleTest, EventsFollowTheStartTimesOfTheDayThenTomorrow)
{
    // Started at 13:00 with start times 12:00 and 20:00: 20:00 today, then 12:00 tomorrow.
    EXPECT_EQ(mPvP.GetNextEvent().time.day, 17);
    EXPECT_EQ(mPvP.GetNextEvent().time.hour, 20);
    // The start alone, before any frame, posts one request that clears the registrations of its
    // channel.
    const auto clears = mPosts.All<SQL_GAME_PROCESS_PVP_USER_CLEAR>();
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].pvpChannel, 101);
    EXPECT_EQ(clears[0].maxLevel, 127);

    // One second before the start time the manager still waits. At 20:00:00 a single frame starts
    // the event, moves the next event on to 12:00 tomorrow and sends the first notice.
    mNow = LocalTime(17, 19, 59, 59);
    mPvP.Process(16, 0);
    EXPECT_EQ(mPvP.GetState(), 0);
    mNow = LocalTime(17, 20, 0);
    mPvP.Process(16, 0);
    EXPECT_EQ(mPvP.GetState(), 1);
    EXPECT_EQ(mPvP.GetNextEvent().time.day, 18);
    EXPECT_EQ(mPvP.GetNextEvent().time.hour, 12);
    EXPECT_EQ(mLinks.lines, std::vector<std::string>{"notice 5 @101"});
}

TEST_F(PVPScheduleTest, CountdownRegistrationAndDrawAreToldToEveryServer)
{
    // The calendar jumps straight to the start time, so the first frame of the run starts the
    // event. 300 frames of one second bring the five notices, one for each minute left, and the
    // 301st opens the registration.
    mNow = LocalTime(17, 20, 0);
    Run(300'000);
    EXPECT_EQ(mLinks.lines, (std::vector<std::string>{"notice 5 @101", "notice 4 @101", "notice 3 @101",
                                                      "notice 2 @101", "notice 1 @101"}));
    Run(1000);
    EXPECT_EQ(mLinks.lines.back(), "status 2 @101");
    // The registrations are not asked for while players can still register. The request goes out
    // when the registration closes, together with status 3.
    EXPECT_TRUE(mPosts.All<SQL_GAME_PROCESS_PVP_USER_SELECT>().empty());
    Run(60'000);
    EXPECT_EQ(mLinks.lines.back(), "status 3 @101");
    const auto selects = mPosts.All<SQL_GAME_PROCESS_PVP_USER_SELECT>();
    ASSERT_EQ(selects.size(), 1u);
    // One request spans both level blocks, from the lowest level of the first (1) to the highest
    // of the second (100).
    EXPECT_EQ(selects[0].minLevel, 1);
    EXPECT_EQ(selects[0].maxLevel, 100);

    // 17 registrations of one level block with teams of 3 to 6: one match, the first six of each side seated.
    std::vector<PvPUserRow> rows(17);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {static_cast<std::int16_t>(1 + i % 2), {}, static_cast<std::int32_t>(100 + i), 40, 0, {}};
    // The answer starts as a copy of the manager's own request, so it carries the level bracket
    // the manager is waiting for. Just the count is filled in.
    sPvPUserSelectRecord answer = selects[0];
    answer.count = 17;
    mPvP.TeamDivision(answer, rows.data(), 17);
    ASSERT_EQ(mLinks.lines.back(), "team");
    // After 8 bytes of head the message has one entry per registration, drawn or not: 17 entries
    // here, of which 12 are marked as selected.
    ASSERT_EQ(mLinks.team.size(), 8 + 17 * sizeof(sPvPTeamEntry));
    std::string selected;
    for (std::size_t i = 0; i < 17; ++i)
    {
        sPvPTeamEntry entry{};
        // Copied out because an entry in a buffer of chars need not be aligned for its type.
        std::memcpy(&entry, mLinks.team.data() + 8 + i * sizeof(entry), sizeof(entry));
        EXPECT_EQ(entry.characterIdx, 100 + i);
        EXPECT_EQ(entry.homeChannel, 1 + i % 2);
        selected += entry.selected ? '1' : '0';
    }
    // A full match seats 2 * 6 = 12. The 5 left over are fewer than the 2 * 3 = 6 a further match
    // needs, so the last five stay out.
    EXPECT_EQ(selected, "11111111111100000");

    // An answer for another bracket draws nobody.
    mLinks.lines.clear();
    // Nothing but the bracket differs from the answer accepted above, so the bracket alone must be
    // what turns it away.
    answer.levelBracket = 1;
    mPvP.TeamDivision(answer, rows.data(), 17);
    EXPECT_TRUE(mLinks.lines.empty());

    // The next start time ends the event.
    mNow = LocalTime(18, 12, 0);
    // Ending the old event and starting the next take a frame each: the state goes to 0 first,
    // although the start time has already come.
    mPvP.Process(16, 0);
    EXPECT_EQ(mPvP.GetState(), 0);
    mPvP.Process(16, 0);
    EXPECT_EQ(mPvP.GetState(), 1) << "the next frame starts the next event";
}

// The rate multiplies both the calendar and the frame milliseconds. Both are checked just before
// and at their limits, because a rate applied to one of them alone would let the phases drift away
// from the start times.
TEST_F(PVPScheduleTest, ARehearsalRateSpeedsTheCalendarAndThePhasesAlike)
{
    // Started at 13:00 at rate 60: the 20:00 event (7 hours on) comes after 420 real seconds.
    constexpr std::uint32_t RATE = 60;
    const std::time_t start = LocalTime(17, 13, 0);
    mNow = start;
    cPVPManager fast;
    fast.UseOutlets(&mLinks, &mPosts, [this] { return mNow; });
    // Set before Init, like the outlets, so that the first event is already counted at the rate.
    fast.UseClockRate(RATE);
    ASSERT_TRUE(fast.Init(cPvPScript::kPvPServer, 101)) << fast.GetLoadError();
    // The second manager shares the fixture's recorder. Lines from its start are dropped here, and
    // the fixture's own manager gets no frames in this test, so what follows comes from the fast
    // one.
    mLinks.lines.clear();
    // 419 * 60 s is 6 h 59 min, so the manager's calendar reads 19:59. One more real second makes
    // it 20:00.
    mNow = start + 419;
    fast.Process(16, 0);
    EXPECT_EQ(fast.GetState(), 0);
    mNow = start + 420;
    fast.Process(16, 0);
    ASSERT_EQ(fast.GetState(), 1);
    EXPECT_EQ(fast.GetNextEvent().time.day, 18);
    EXPECT_EQ(fast.GetNextEvent().time.hour, 12);
    // The clock also counts the frame in which no event was running: 2 * 16 * 60 = 1920 ms.
    EXPECT_EQ(fast.GetClock(), 2 * 16u * RATE) << "two frames of 16 ms";

    // The five-minute countdown takes 5 real seconds, the minute of registration one.
    const auto frames = [&](std::uint32_t realMs) {
        // These frames leave mNow alone, which shows that the phases of an event run on frame time
        // and not on the calendar.
        for (std::uint32_t passed = 0; passed < realMs; passed += 100)
            fast.Process(100, 0);
    };
    // 4'900 * 60 = 294'000 ms, short of the 300'000 of the countdown. The next 100 ms reach it.
    frames(4'900);
    EXPECT_EQ(mLinks.lines, (std::vector<std::string>{"notice 5 @101", "notice 4 @101", "notice 3 @101",
                                                      "notice 2 @101", "notice 1 @101"}));
    frames(100);
    EXPECT_EQ(mLinks.lines.back(), "status 2 @101");
    // 900 * 60 = 54'000 ms of the minute of registration. The next frame of 100 ms adds 6'000 and
    // closes it.
    frames(900);
    EXPECT_EQ(mLinks.lines.back(), "status 2 @101");
    frames(100);
    EXPECT_EQ(mLinks.lines.back(), "status 3 @101");
    EXPECT_EQ(fast.GetClock(), (2 * 16u + 6'000u) * RATE) << "the matches' frame clock runs at the rate too";

    // The event ends at the next start, 23 calendar hours after the start's at this rate.
    mNow = start + (23 * 3600 - 1) / RATE;
    // The division cuts 82'799 / 60 down to 1'379 real seconds, which is 11:59 on the calendar. 23
    // * 3600 / 60 = 1'380 is 12:00 exactly.
    fast.Process(16, 0);
    EXPECT_EQ(fast.GetState(), 1);
    mNow = start + 23 * 3600 / RATE;
    fast.Process(16, 0);
    EXPECT_EQ(fast.GetState(), 0);
    // The fixture releases its own manager, not this one.
    fast.Release();
}

// A full match takes 2 * most registrations, and what is left makes one more match if it reaches 2
// * fewest. With 300 registrations and 128 a side, 256 are seated first and the remaining 44 reach
// 4, so all are selected.
TEST(PvPTeamDraw, MatchesPerBlockAndSeatsPerSide)
{
    struct Case
    {
        std::uint32_t registrations;
        std::uint32_t fewest;
        std::uint32_t most;
        std::uint32_t matches;
        std::uint32_t selected;
    } cases[] = {
        {20, 3, 6, 2, 20}, // the rest of 8 reaches 6: a second match
        {17, 3, 6, 1, 12}, // the rest of 5 does not
        {5, 3, 6, 0, 0},
        {6, 3, 6, 1, 6},
        {300, 2, 128, 2, 300}, // team sizes that overflow a byte still divide
        {10, 1, 0, 0, 0},      // no team size: no match
    };
    for (const Case& c : cases)
    {
        std::vector<PvPRegistration> registrations(c.registrations, PvPRegistration{1, 7, 10});
        std::vector<PvPBlockDraw> blocks(1);
        // The callback names the block of a level, and here it puts all of them into block 0. The
        // result holds a 0 or 1 for each registration, so its sum is the number selected.
        const auto flags = PvPTeamDraw(registrations, blocks, c.fewest, c.most, [](std::uint8_t) { return 0; });
        EXPECT_EQ(blocks[0].matches, c.matches) << c.registrations << " of " << c.most;
        std::uint32_t selected = 0;
        for (std::uint8_t flag : flags)
            selected += flag;
        EXPECT_EQ(selected, c.selected) << c.registrations << " of " << c.most;
    }
    // A level without a block is neither counted nor selected.
    std::vector<PvPBlockDraw> blocks(1);
    const auto flags = PvPTeamDraw(std::vector<PvPRegistration>(2, PvPRegistration{1, 7, 10}), blocks, 1, 1,
                                   [](std::uint8_t) { return -1; });
    EXPECT_EQ(blocks[0].registered, 0u);
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 0}));
}

// Both ends of a block belong to it: 31 is the first level of the second block and gives 100. A
// level that lies in no block gives 0.
TEST_F(PVPScheduleTest, MaxLevelOfTheLevelsBlock)
{
    EXPECT_EQ(mPvP.GetMaxLevel(12), 30);
    EXPECT_EQ(mPvP.GetMaxLevel(31), 100);
    EXPECT_EQ(mPvP.GetMaxLevel(101), 0);
}
} // namespace

// The theme manager: a theme channel's opening hours (the period asked of the database, the status told to the
// other servers, the closing five minutes before the period ends), the rooms its players join (one per room number,
// the member limit, the cap on the monsters made in a room) and the tutorial's rooms, kept when they empty.
#include "GameSrv/social/ThemeManager.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/tests/TableFixture.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/tests/RecordingPort.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/services/LinkSends.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/social/ThemeObject.h"
#include "GameSrv/world/AIManager.h"

namespace
{
// Accepts every send and records only the theme statuses, in the order they were told.
class cStatusLinks final : public cLinkSends
{
public:
    bool SendFriendStatus(const void*, std::uint32_t) override { return true; }
    bool SendGuildSync(const void*, std::uint32_t) override { return true; }
    bool SendRegenSync(std::uint16_t, std::uint32_t) override { return true; }
    bool SendPVPNotice(std::uint8_t, std::uint8_t, std::uint32_t) override { return true; }
    bool SendPVPStatus(std::uint8_t, std::uint16_t, std::uint32_t) override { return true; }
    bool SendPVPTeam(const void*, std::uint32_t) override { return true; }
    bool SendThemeStatus(std::uint8_t status) override
    {
        statuses.push_back(status);
        return true;
    }
    bool SendDropLimit(std::uint32_t, const LogTimestamp&, const LogTimestamp&) override { return true; }
    bool SendLogRecord(const void*, std::uint32_t) override { return true; }

    // Held as int so it compares directly with the vector<int> lists the tests build.
    std::vector<int> statuses;
};

// The test clock counts milliseconds.
constexpr std::uint64_t MINUTE = 60'000;
constexpr std::uint64_t HOUR = 60 * MINUTE;

class ThemeManagerTest : public TableFixture
{
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        // Each row is a channel followed by the hours that the create request carries as fixTime
        // and varTime. Channel 202 has no row here, and the first test expects 12 and 24 for it.
        Write("themetime.txt", "200 12 24\n201 18 6\n");
        // In the row of map 200, 10 and 60 are the level bounds that the level mode test probes
        // with 9, 10 and 61, and 6 is the member limit of a room. Neither map has a row for level
        // mode 1, which the tests use as the mode without a map.
        Write("MapData.txt", "200 200 0 0 0 0 0 10 60 6 0 0 1.0\n"
                             "501 501 0 0 0 0 0 1 100 6 0 0 1.0\n");
        // The 2000 2000 of the gate on map 200 is the position ThemeJoin hands back through x and
        // y.
        Write("MapChangePos.txt", "220001 Gate 200 2000 2000 0 0 0 0 0\n"
                                  "501001 Start 501 2000 2000 0 0 0 0 0\n");
        Write("doorposlist.txt", "");
        // A fatal failure in SetUp keeps gtest from running the test body, so no test works on
        // tables that did not load.
        ASSERT_TRUE(mStages.Load()) << mStages.GetLoadError();
    }

    // A manager of the channel on the test's clock, its statuses and posts recorded.
    void Start(std::uint32_t kind, std::uint32_t channel)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(themes.Init(kind, channel)) << themes.GetLoadError();
        // The lambda reads the fixture's now at each call, so assigning now is enough to move the
        // manager's time.
        themes.UseOutlets(&links, &posts, [this] { return now; });
        // Only the statuses start afresh. The posts stay, which is why tests compare Asked() with
        // a count taken beforehand.
        links.statuses.clear();
    }
    // One Process call per step, however far the clock jumps: deadlines passed on the way are
    // handled in that single call.
    void StepTo(std::uint64_t at)
    {
        now = at;
        themes.Process(0, 0);
    }
    std::size_t Asked() const { return posts.All<SQL_GAME_PROCESS_THEME_CREATE>().size(); }

    cStageScript mStages;
    cAIManager mAI;
    cThemeManager themes;
    cStatusLinks links;
    cRecordingPort posts;
    // Starts well above zero; the tests remember it as from and count their deadlines from there.
    std::uint64_t now = 5 * HOUR;
};

TEST_F(ThemeManagerTest, TheScheduleIsAskedWithTheChannelsHours)
{
    struct Case
    {
        std::uint32_t channel;
        int fix, var;
    } cases[] = {{200, 12, 24}, {201, 18, 6}, {202, 12, 24}}; // 202 has no row
    for (const Case& c : cases)
    {
        cThemeManager manager;
        ASSERT_TRUE(manager.Init(_E_ST_ID_THEME_, c.channel));
        manager.UseOutlets(&links, &posts, [this] { return now; });
        // Closing is what sends the request here, without any Process call. The state then stays
        // at asked until a schedule arrives.
        manager.CloseAllThemes();
        const auto asked = posts.Last<SQL_GAME_PROCESS_THEME_CREATE>();
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->themeIdx, static_cast<int>(c.channel));
        EXPECT_EQ(asked->fixTime, c.fix) << c.channel;
        EXPECT_EQ(asked->varTime, c.var) << c.channel;
        EXPECT_EQ(asked->maxRoom, 4096);
        EXPECT_EQ(manager.GetOpeningState(), THEME_OPENING_ASKED);
    }
}

// With less than five minutes left the channel does not open at all. The next request waits for
// the end of the period, but at least ten seconds: a remainder of 3,000 ms asks after 10,000 ms,
// one of 240,000 ms after exactly 240,000 ms.
TEST_F(ThemeManagerTest, AShortRemainderClosesAtOnceAndAsksAgainWhenItEnds)
{
    struct Case
    {
        std::uint64_t remaining;
        std::uint64_t asksAfter;
    } cases[] = {{4 * MINUTE, 4 * MINUTE}, {3'000, 10'000}};
    for (const Case& c : cases)
    {
        // The same manager is started again for each case, while the clock runs on from the
        // previous one; from and before are therefore taken anew.
        Start(_E_ST_ID_THEME_, 200);
        const std::uint64_t from = now;
        const std::size_t before = Asked();
        themes.SetSchedule(c.remaining);
        EXPECT_EQ(links.statuses, std::vector<int>{THEME_STATUS_CLOSED});
        EXPECT_EQ(themes.GetOpeningState(), THEME_OPENING_CLOSED);
        // One millisecond before the deadline nothing may be asked yet; the step after it lands
        // exactly on the deadline.
        StepTo(from + c.asksAfter - 1);
        EXPECT_EQ(Asked(), before) << c.remaining;
        StepTo(from + c.asksAfter);
        EXPECT_EQ(Asked(), before + 1) << c.remaining;
        EXPECT_EQ(themes.GetOpeningState(), THEME_OPENING_ASKED);
    }
}

TEST_F(ThemeManagerTest, AnOpenChannelIsToldEveryMinuteAndClosesFiveMinutesBeforeItsEnd)
{
    Start(_E_ST_ID_THEME_, 200);
    const std::uint64_t from = now;
    // Row 200 lasts 24 hours, so 10 hours left means 14 have passed, far beyond the first five
    // minutes, and the channel opens at once.
    themes.SetSchedule(10 * HOUR);
    EXPECT_EQ(themes.GetOpeningState(), THEME_OPENING_OPEN);
    EXPECT_EQ(links.statuses, std::vector<int>{THEME_STATUS_OPEN});
    StepTo(from + MINUTE - 1);
    EXPECT_EQ(links.statuses.size(), 1u);
    StepTo(from + MINUTE);
    EXPECT_EQ(links.statuses, (std::vector<int>{THEME_STATUS_OPEN, THEME_STATUS_OPEN}));
    links.statuses.clear();
    // Lands on 9 h 55 min in one step. The overdue minute notice goes out once, not once for each
    // minute skipped, and before the closing, hence open followed by closed.
    StepTo(from + 10 * HOUR - 5 * MINUTE);
    EXPECT_EQ(links.statuses, (std::vector<int>{THEME_STATUS_OPEN, THEME_STATUS_CLOSED}));
    EXPECT_EQ(themes.GetOpeningState(), THEME_OPENING_CLOSED);
    // The period's end asks for the next one.
    const std::size_t before = Asked();
    StepTo(from + 10 * HOUR);
    EXPECT_EQ(Asked(), before + 1);
}

TEST_F(ThemeManagerTest, APeriodThatBeganLessThanFiveMinutesAgoOpensFiveMinutesAfterItsStart)
{
    Start(_E_ST_ID_THEME_, 200);
    const std::uint64_t from = now;
    // Two of the first five minutes have passed, so the opening is 5 - 2 = 3 minutes away, at from
    // + 180,000 ms. Until then no status is told.
    themes.SetSchedule(24 * HOUR - 2 * MINUTE); // row 200 lasts 24 hours
    EXPECT_EQ(themes.GetOpeningState(), THEME_OPENING_DELAYED);
    EXPECT_TRUE(links.statuses.empty());
    StepTo(from + 3 * MINUTE - 1);
    EXPECT_TRUE(links.statuses.empty());
    StepTo(from + 3 * MINUTE);
    EXPECT_EQ(links.statuses, std::vector<int>{THEME_STATUS_OPEN});
    EXPECT_EQ(themes.GetOpeningState(), THEME_OPENING_OPEN);
}

TEST_F(ThemeManagerTest, TheTutorialIsOpenFromItsStart)
{
    ASSERT_TRUE(themes.Init(_E_ST_ID_TUTORIAL_, 501));
    // Checked before the outlets are attached: Init alone opens the tutorial, with no schedule
    // from the database.
    EXPECT_EQ(themes.GetOpeningState(), THEME_OPENING_OPEN);
    themes.UseOutlets(&links, &posts, [this] { return now; });
    // A whole day passes without a request, so the tutorial has no period that could end.
    StepTo(now + 24 * HOUR);
    EXPECT_EQ(Asked(), 0u);
}

// Players of the test, characters 1 to n (made in place: a player is never copied).
std::deque<cPlayer> Players(std::uint32_t count)
{
    std::deque<cPlayer> players(count);
    // Counts from 1 so that no character has index 0; players[0] is character 1.
    for (std::uint32_t i = 1; i <= count; ++i)
        players[i - 1].Init(100 + i, i, 0, 0, "account");
    // At most the deque itself is moved, which takes over its storage and leaves the players where
    // they were built.
    return players;
}

TEST_F(ThemeManagerTest, ARoomTakesItsMembersOnceUpToItsLimit)
{
    Start(_E_ST_ID_THEME_, 200);
    auto players = Players(7);
    float x = 0.0f;
    float y = 0.0f;
    cThemeObject* room = themes.ThemeJoin(&players[0], 3, 0, &x, &y);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(x, 2000.0f);
    EXPECT_EQ(room->GetRoomId(), 3);
    EXPECT_EQ(room->GetMaxCount(), 6u);
    // The same player again counts once; another room number is another room.
    EXPECT_EQ(themes.ThemeJoin(&players[0], 3, 0, &x, &y), room);
    EXPECT_EQ(room->GetMemberCount(), 1u);
    // Players 1 to 5 take places two to six, so the next join is the first one over the limit.
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_EQ(themes.ThemeJoin(&players[i], 3, 0, &x, &y), room);
    EXPECT_EQ(themes.ThemeJoin(&players[6], 3, 0, &x, &y), nullptr);
    EXPECT_EQ(room->GetMemberCount(), 6u);
    // A null result would pass this check too; it is the room count of 2 below that shows a second
    // room was made.
    EXPECT_NE(themes.ThemeJoin(&players[6], 4, 0, &x, &y), room);
    EXPECT_EQ(themes.GetRoomCount(), 2u);
    // A room number of no room, or a level mode without map data, makes none.
    EXPECT_EQ(themes.ThemeJoin(&players[6], 5, 1, &x, &y), nullptr);
    EXPECT_EQ(themes.GetRoomCount(), 2u);
}

// Each granted monster uses up one place of the room, so the first refusal must come on the call
// right after ROOM_MONSTER_LIMIT grants. The player joins first because that is what makes room 3.
TEST_F(ThemeManagerTest, ARoomMakesAtMost302MonstersWhileItHasMembers)
{
    Start(_E_ST_ID_THEME_, 200);
    auto players = Players(1);
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_NE(themes.ThemeJoin(&players[0], 3, 0, &x, &y), nullptr);
    for (std::uint32_t i = 0; i < ROOM_MONSTER_LIMIT; ++i)
        ASSERT_TRUE(themes.AllowMonster(3)) << i;
    EXPECT_FALSE(themes.AllowMonster(3));
    // No room on the map: no monster.
    EXPECT_FALSE(themes.AllowMonster(9));
}

TEST_F(ThemeManagerTest, AnEmptiedThemeRoomGoesAndAnEmptiedTutorialRoomStays)
{
    Start(_E_ST_ID_THEME_, 200);
    auto players = Players(2);
    float x = 0.0f;
    float y = 0.0f;
    ASSERT_NE(themes.ThemeJoin(&players[0], 3, 0, &x, &y), nullptr);
    ASSERT_NE(themes.ThemeJoin(&players[1], 3, 0, &x, &y), nullptr);
    themes.ThemeOutPlayer(3, players[0].GetObjectId());
    // The room is looked up only after a Process call, here and below, so the test does not fix
    // whether leaving or processing removes it. With one member left it must still be there.
    StepTo(now + 1);
    ASSERT_NE(themes.GetThemeObject(3), nullptr);
    themes.ThemeOutPlayer(3, players[1].GetObjectId());
    StepTo(now + 1);
    EXPECT_EQ(themes.GetThemeObject(3), nullptr);

    // A second manager is needed because the kind of server is set by Init. It shares the outlets
    // and the clock, and both players have left the theme room by now.
    cThemeManager tutorial;
    ASSERT_TRUE(tutorial.Init(_E_ST_ID_TUTORIAL_, 501));
    tutorial.UseOutlets(&links, &posts, [this] { return now; });
    cThemeObject* room = tutorial.TutorialJoin(&players[0], 0, &x, &y, false);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->IsTutorial());
    // No room number is passed to TutorialJoin: the second player with the same level mode lands
    // in the first one's room.
    EXPECT_EQ(tutorial.TutorialJoin(&players[1], 0, &x, &y, false), room);
    tutorial.ThemeOutPlayer(room->GetRoomId(), players[0].GetObjectId());
    tutorial.ThemeOutPlayer(room->GetRoomId(), players[1].GetObjectId());
    tutorial.Process(0, 0);
    // The kept room must be the same object, which also keeps the room pointer usable for the
    // checks that follow.
    EXPECT_EQ(tutorial.GetThemeObject(room->GetRoomId()), room);
    EXPECT_EQ(room->GetMemberCount(), 0u);
    // The next new character takes the kept room.
    EXPECT_EQ(tutorial.TutorialJoin(&players[0], 0, &x, &y, false), room);
}

TEST_F(ThemeManagerTest, TheLevelModeChosenOnAFieldServerIsCheckedBeforeItsRoomIsAsked)
{
    Start(_E_ST_ID_FIELD_, 1);
    struct Case
    {
        std::uint8_t mode;
        std::uint8_t status;
        std::uint8_t level;
        eThemeReadyResult result;
    } cases[] = {
        {1, THEME_STATUS_OPEN, 20, eThemeReadyResult::NoMap},   {0, THEME_STATUS_CLOSED, 20, eThemeReadyResult::Closed},
        {0, THEME_STATUS_DOWN, 20, eThemeReadyResult::Down},    {0, THEME_STATUS_OPEN, 9, eThemeReadyResult::Level},
        {0, THEME_STATUS_OPEN, 61, eThemeReadyResult::Level},   {0, THEME_STATUS_OPEN, 10, eThemeReadyResult::Done},
    };
    for (const Case& c : cases)
    {
        // A new player for each case, since an accepted request leaves a rejection mark on the
        // player that would carry over.
        auto players = Players(1);
        players[0].Character().SetLevel(c.level);
        // Without this, Last could return the request of an earlier case and hide that a refused
        // one posted nothing.
        posts.posted.clear();
        EXPECT_EQ(themes.ThemeReadyAccept(players[0], 200, c.mode, c.status), c.result) << int(c.level);
        const auto asked = posts.Last<SQL_GAME_PROCESS_THEME_ROOM_CHECK>();
        EXPECT_EQ(asked.has_value(), c.result == eThemeReadyResult::Done);
        if (asked)
        {
            EXPECT_EQ(asked->value, 1);
            EXPECT_EQ(asked->channelNo, 200);
            EXPECT_EQ(players[0].States().GetRequestRejection(), eREJECTION_THEME);
        }
    }
}

TEST_F(ThemeManagerTest, ARecordStillValidTakesItsRoomAgainAndOneRunOutIsDropped)
{
    Start(_E_ST_ID_FIELD_, 1);
    // Records expire by the calendar in seconds, not by the injected millisecond clock, so the
    // cases are built around the real time: an hour ahead is valid, a minute ago has run out.
    const std::int64_t calendar = std::time(nullptr);
    struct Case
    {
        // The request is always for mode 0. The third case holds a record that is still valid but
        // for mode 1, so it must not be reused and the room check is sent instead.
        std::uint8_t heldMode;
        std::int64_t validThru;
        bool updated; // else the room check
    } cases[] = {{0, calendar + 3'600, true}, {0, calendar - 60, false}, {1, calendar + 3'600, false}};
    for (const Case& c : cases)
    {
        auto players = Players(1);
        players[0].Character().SetLevel(20);
        themes.HoldRecords(players[0].GetObjectId(), {{200, c.heldMode, 5, c.validThru}});
        posts.posted.clear();
        ASSERT_EQ(themes.ThemeReadyAccept(players[0], 200, 0, THEME_STATUS_OPEN), eThemeReadyResult::Done);
        const auto update = posts.Last<SQL_GAME_PROCESS_THEME_USER_UPDATE>();
        EXPECT_EQ(update.has_value(), c.updated) << c.validThru - calendar;
        // Exactly one of the two requests goes out: the update for a reusable record, the room
        // check otherwise.
        EXPECT_EQ(posts.Last<SQL_GAME_PROCESS_THEME_ROOM_CHECK>().has_value(), !c.updated);
        if (update)
        {
            EXPECT_EQ(update->channelNo, 200);
            EXPECT_EQ(update->mode, 0);
            EXPECT_EQ(update->characterIdx, 1);
            EXPECT_EQ(update->value, 6) << "the map's member limit";
        }
        // Records are held by object id, and the next case makes its player with the same numbers,
        // so leftovers could be taken for that player's own.
        themes.ForgetRecords(players[0].GetObjectId());
    }
}

TEST_F(ThemeManagerTest, ClosingEveryThemeEmptiesTheRoomsAndAsksForTheNewPeriod)
{
    Start(_E_ST_ID_THEME_, 200);
    auto players = Players(1);
    float x = 0.0f;
    float y = 0.0f;
    cThemeObject* room = themes.ThemeJoin(&players[0], 3, 0, &x, &y);
    ASSERT_NE(room, nullptr);
    const std::size_t before = Asked();
    // The player is still inside: members do not keep a room alive here. The room pointer must not
    // be used after this call, so the checks go through the room number.
    themes.CloseAllThemes();
    EXPECT_EQ(themes.GetRoomCount(), 0u);
    EXPECT_EQ(themes.GetThemeObject(3), nullptr);
    EXPECT_EQ(Asked(), before + 1);
}
} // namespace

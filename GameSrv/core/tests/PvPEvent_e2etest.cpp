// A whole PvP event on the real programs, rehearsed at a faster PvP clock: four players on a field server hear the
// countdown, register when invited, are drawn and moved to the PvP server into one stone match of two a side; one
// blow kills, which reaches the target score and ends the match; each side is told its result and force points,
// everyone leaves back to his field channel, and the points are stored. A clock rate out of range stops the start.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/PvPProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "tools/worldclient/MapChangeKit.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
constexpr std::uint32_t EVENT_FIELD = 19;
constexpr std::uint32_t EVENT_ARENA = 101;
// A rate at which the event's windows (a minute of registration: 5 s, the waiting room: 12.5 s) stay wide.
constexpr int EVENT_RATE = 12;
constexpr std::uint32_t EVENT_BLOW = 101; // the sample content's instant blow on an enemy
// Team 0 starts here, team 1 100 units east (the blow reaches 150).
constexpr float EVENT_WEST_X = 2000.0f, EVENT_Y = 6000.0f;
// The winners' force points at level 1 beyond their team's score.
constexpr std::uint32_t EVENT_WIN_POINTS = 10;
constexpr auto EVENT_PHASE_LIMIT = std::chrono::seconds(90);

class PvPEventRun : public WorldProgramsRun
{
protected:
    PvPEventRun()
    {
        mChannel = EVENT_FIELD;
        mOtherChannels = {EVENT_ARENA};
        mLinkFromOwnAddress = true;
        mAccountLevels = {{"a", 3}, {"b", 3}, {"c", 3}, {"d", 3}};
        mWorldLines = "PVP_CLOCK_RATE: " + std::to_string(EVENT_RATE) + "\n";
        // Written again with the event's start time just before the PvP server starts.
        mContentFiles["pvp_time.txt"] = "101\t0\t0\n";
        // The stone arena's first level block is won by one kill.
        mContentFiles["pvp_map.txt"] = WithColumn(Shipped("pvp_map.txt"), "\t1\t30\t", 4, "1");
        // Both team starts are points, a blow apart.
        std::string starts = WithColumn(Shipped("MapChangePos.txt"), "210101\t", 6, "0");
        starts = WithColumn(WithColumn(starts, "210102\t", 6, "0"), "210102\t", 4, "2100");
        mContentFiles["MapChangePos.txt"] = starts;
        // The blow always lands (hit bonus 10,000) and fells anyone (100,000 flat attack).
        std::string steps = Shipped("SkillList_Sub.txt");
        steps = WithColumn(WithColumn(steps, "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
        steps = WithColumn(WithColumn(steps, "101\t0\t", 28, "408"), "101\t0\t", 29, "100000");
        mContentFiles["SkillList_Sub.txt"] = steps;
    }

    static cWorldClient& Client(InWorld& in) { return in.bot->Client(); }

    // The next frame of that message (or, with `move`, the next server move) within `limit`; silence is no failure
    // while the connection stays open (the event's phases are long), kept alive meanwhile.
    static std::optional<ReceivedFrame> Await(InWorld& in, std::uint8_t category, std::uint8_t protocol,
                                              bool move = false, std::chrono::seconds limit = EVENT_PHASE_LIMIT)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Client(in).Frames().WaitAvailable(1'000) == 0)
            {
                if (!Client(in).KeepAlive())
                    return std::nullopt;
                continue;
            }
            auto frame = Client(in).Read();
            if (!frame)
                return std::nullopt;
            if (move ? frame->header.tos == TOS_SERVER_MOVE
                     : frame->header.tos == TOS_SERVER_MESSAGE && IsMessage(frame->payload, category, protocol))
                return frame;
        }
        return std::nullopt;
    }

    // The bot follows its server move to `channel`: the bot there, or none (reported).
    InWorld Moved(InWorld& in, std::uint32_t channel)
    {
        const auto frame = Await(in, 0, 0, true);
        const auto move = frame ? RecordAt<MsgServerMove>(*frame) : std::nullopt;
        if (!move)
        {
            ADD_FAILURE() << "no server move of " << in.characterIdx << ": " << Client(in).LastError();
            return {};
        }
        auto next = std::make_unique<cPreGameBot>(mScramble, in.bot->LoginIdx(), in.bot->MemberIdx());
        const auto entered = mapchange::FollowMove(*next, *move);
        if (!entered || entered->result != 0 || entered->channelNo != channel)
        {
            ADD_FAILURE() << in.characterIdx << " did not enter channel " << channel << ": " << next->LastError();
            return {};
        }
        return {std::move(next), in.characterIdx};
    }

    // Every bot follows its move at once: the PvP server's waiting room does not wait for slow arrivals.
    std::array<InWorld, 4> AllMoved(std::array<InWorld, 4>& from, std::uint32_t channel)
    {
        std::array<std::future<InWorld>, 4> moves;
        for (std::size_t i = 0; i < from.size(); ++i)
            moves[i] = std::async(std::launch::async, [&, i] { return Moved(from[i], channel); });
        std::array<InWorld, 4> to;
        for (std::size_t i = 0; i < to.size(); ++i)
            to[i] = moves[i].get();
        return to;
    }

    // The PvP channel's one start time, a whole minute at least one minute ahead (1 to 2 minutes: 5 to 10 seconds
    // at the rate), written into the PvP server's content.
    void ScheduleEvent()
    {
        std::time_t at = std::time(nullptr) + 120;
        std::tm local{};
        localtime_r(&at, &local);
        std::ofstream(World(1).Folder() / "Script" / "Resource" / "pvp_time.txt")
            << EVENT_ARENA << "\t" << local.tm_hour << "\t" << local.tm_min << "\n";
    }
};

TEST_F(PvPEventRun, NoticeRegistrationDrawMatchResultAndReturnWithPointsSaved)
{
    ASSERT_NO_FATAL_FAILURE(StartWorlds({0}));
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    const std::array<std::string, 4> suffixes{"a", "b", "c", "d"};
    std::array<InWorld, 4> field;
    for (std::size_t i = 0; i < field.size(); ++i)
    {
        field[i] = EnteredWorld(suffixes[i], TaggedName(u"Pv" + std::u16string(1, u'a' + i)), EVENT_FIELD,
                                [](std::int32_t c) { LearnSkill(c, EVENT_BLOW); });
        ASSERT_TRUE(field[i].bot) << world.Console();
    }
    ScheduleEvent();
    ASSERT_NO_FATAL_FAILURE(StartWorlds({1}));
    const std::string rate =
        "cPVPManager: the PvP clock runs " + std::to_string(EVENT_RATE) + " times faster (PVP_CLOCK_RATE)";
    EXPECT_TRUE(logtest::WaitUntil(
        [&] {
            const auto lines = WorldLines(1);
            return std::find(lines.begin(), lines.end(), rate) != lines.end();
        },
        30))
        << WorldLog(1);

    // The countdown reaches every player of the bracket, minute by minute; then the invitation, and all register.
    for (InWorld& in : field)
    {
        for (const std::uint8_t minutes : {5, 4, 3, 2, 1})
        {
            const auto notice = Await(in, NM_PVP, NM_PVP_NOTICE);
            ASSERT_TRUE(notice) << WorldLog(0) << WorldLog(1) << World(1).Console();
            EXPECT_EQ(RecordAt<MsgPvPNotice>(*notice)->code, minutes);
            EXPECT_EQ(RecordAt<MsgPvPNotice>(*notice)->value, EVENT_ARENA);
        }
    }
    for (InWorld& in : field)
    {
        const auto invite = Await(in, NM_PVP, NM_PVP_INVITE);
        ASSERT_TRUE(invite) << WorldLog(0);
        EXPECT_EQ(RecordAt<MsgPvPInvite>(*invite)->pvpMap, EVENT_ARENA);
        ASSERT_TRUE(Client(in).Send(MsgHead{NM_PVP, NM_PVP_READY_REQ}));
    }
    for (InWorld& in : field)
    {
        const auto registered = Await(in, NM_PVP, NM_PVP_READY_ACK);
        ASSERT_TRUE(registered) << WorldLog(0);
        EXPECT_EQ(RecordAt<MsgResult>(*registered)->result, static_cast<std::uint32_t>(ePvPReadyResult::Done));
    }

    // Registration closes, the draw seats all four in one match, two a side, and the field server moves them.
    std::array<InWorld, 4> arena = AllMoved(field, EVENT_ARENA);
    std::array<int, 4> team{};
    for (std::size_t i = 0; i < arena.size(); ++i)
    {
        ASSERT_TRUE(arena[i].bot) << WorldLog(0) << WorldLog(1);
        const auto list = Await(arena[i], NM_PVP, NM_PVP_TEAM_LIST);
        ASSERT_TRUE(list && list->payload.size() >= 4) << WorldLog(1);
        team[i] = list->payload[2] == 1 ? 0 : 1;
    }
    ASSERT_EQ(std::count(team.begin(), team.end(), 0), 2);
    const std::size_t striker = static_cast<std::size_t>(std::find(team.begin(), team.end(), 0) - team.begin());
    const std::size_t struck = static_cast<std::size_t>(std::find(team.begin(), team.end(), 1) - team.begin());

    // The waiting room's time runs out, the fight starts; one blow kills and scores the winning point.
    for (InWorld& in : arena)
        ASSERT_TRUE(Await(in, NM_PVP, NM_PVP_FIGHT_TIME)) << WorldLog(1);
    const ObjectKey target{eOBJECTTYPE_PLAYER, static_cast<std::uint32_t>(arena[struck].characterIdx)};
    ASSERT_TRUE(Client(arena[striker])
                    .Send(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, EVENT_BLOW, 0, 11, target,
                                                EVENT_WEST_X, EVENT_Y}));
    const auto blow = Await(arena[striker], NM_SKILL, NM_SKILL_OBJECT_ACK);
    ASSERT_TRUE(blow) << WorldLog(1);
    ASSERT_EQ(RecordAt<MsgSkillRequestReply>(*blow)->result, 0u) << WorldLog(1);
    const auto scored = Await(arena[striker], NM_PVP, NM_PVP_KILL_SCORE);
    ASSERT_TRUE(scored) << WorldLog(1);
    EXPECT_EQ(RecordAt<MsgPvPKillScore>(*scored)->killerTeam, 0);
    EXPECT_EQ(RecordAt<MsgPvPKillScore>(*scored)->playerId, static_cast<std::uint32_t>(arena[striker].characterIdx));
    // One point, or five when the victim was his team's marked player.
    const std::uint32_t score = RecordAt<MsgPvPKillScore>(*scored)->teamScore;
    EXPECT_TRUE(score == 1 || score == 5) << score;

    // Team 0 won by the target score; every member learns his side's result and leaves for his field channel.
    std::array<std::uint32_t, 4> points{};
    for (std::size_t i = 0; i < arena.size(); ++i)
    {
        const auto result = Await(arena[i], NM_PVP, team[i] == 0 ? NM_PVP_WON : NM_PVP_LOST);
        ASSERT_TRUE(result) << WorldLog(1);
        const auto head = RecordAt<MsgPvPResultHead>(*result);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->kind, static_cast<std::uint8_t>(ePvPWinKind::TargetScore));
        EXPECT_EQ(head->count, 2u);
        points[i] = head->forcePoints;
        EXPECT_EQ(points[i], team[i] == 0 ? EVENT_WIN_POINTS + score : 0u);
        ASSERT_TRUE(Client(arena[i]).Send(MsgHead{NM_PVP, NM_PVP_LEAVE_REQ}));
    }
    std::array<InWorld, 4> back = AllMoved(arena, EVENT_FIELD);
    for (const InWorld& in : back)
        ASSERT_TRUE(in.bot) << WorldLog(1);

    // The points the result told are the characters' stored points.
    cTestConnection gameDb{"NYRA_GAMEDB"};
    ASSERT_TRUE(gameDb.Connected());
    for (std::size_t i = 0; i < back.size(); ++i)
    {
        const std::string stored =
            "SELECT force_point FROM TB_CHARACTER WHERE character_idx = " + std::to_string(back[i].characterIdx);
        EXPECT_TRUE(logtest::WaitUntil([&] { return QueryNumber(gameDb, stored) == points[i]; }, 60))
            << QueryNumber(gameDb, stored) << " stored, " << points[i] << " told";
    }
}

class PvPClockRateRefusedRun : public WorldProgramsRun
{
protected:
    PvPClockRateRefusedRun()
    {
        mChannel = EVENT_ARENA;
        mLinkFromOwnAddress = true;
        mWorldLines = "PVP_CLOCK_RATE: 601\n";
    }
};

TEST_F(PvPClockRateRefusedRun, ARateOutOfRangeStopsTheStartWithTheReason)
{
    ASSERT_TRUE(world.Start({"/TEST", "-DEF", mService}));
    ASSERT_NE(world.Wait(), -1) << "the server did not stop: " << world.Console();
    const std::string console = world.Console();
    EXPECT_NE(console.find("Configuration: PVP_CLOCK_RATE: needs a whole number from 1 to 600."), std::string::npos)
        << console;
    EXPECT_EQ(console.find("Running the Server in Console mode."), std::string::npos) << console;
}
} // namespace

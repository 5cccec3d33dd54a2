// The game thread: the frame's sleep, the delay warning, the channel status, the start-up stages up to the frame
// loop, a stop during start-up and the bounded end phase.
#include "GameSrv/core/tests/GameServerFixture.h"

#include <algorithm>

#include "GameSrv/core/link/WorldLink.h"

namespace
{
// Adds to the server fixture a set of ready answers for start-up. A test that wants start-up to
// finish installs AnswerStartUp and then sets RUN_ECHO itself, so it can look at the state before
// the echo.
class GameThread : public GameServerTest
{
protected:
    // Answers every start-up request as the databases would; the login server's echo is left to the test.
    static void AnswerStartUp(cGameProcess& game, std::uint32_t code)
    {
        // The position in this list is the table's bit in mTableLoaded: 0x2018 at index 3 sets
        // 0x8, and 0x20F2 at index 13 sets 0x2000. All 14 together give 0x3FFF, so the order must
        // not change.
        static constexpr std::uint32_t TABLES[] = {0x2015, 0x2016, 0x2017, 0x2018, 0x2019, 0x201A, 0x201B,
                                                   0x201C, 0x201D, 0x201E, 0x201F, 0x20B5, 0x20EE, 0x20F2};
        for (std::uint32_t bit = 0; bit < std::size(TABLES); ++bit)
            if (code == TABLES[bit])
                game.StartUp().mTableLoaded |= 1u << bit;
        if (code == 0x202B)
            game.StartUp().mStartStage |= START_DEFAULT_ITEMS;
        if (code == cRecordingRequests::CHANNEL_CHECK)
            game.StartUp().mStartStage |= START_CHANNEL_CHECKED;
        if (code == cRecordingRequests::INIT)
        {
            // The status is set together with the stage, so the game has a status to send as soon
            // as the initialisation counts as done.
            game.StartUp().mChannelStatus = CHANNEL_STATUS_READY;
            game.StartUp().mStartStage |= START_DB_INITIALISED;
        }
        if (code == cRecordingRequests::CAPTCHA)
            game.StartUp().mRunStage |= RUN_CAPTCHA;
    }
};
} // namespace

TEST_F(GameThread, FrameSleepsUpTo16msAndAtLeast5)
{
    cGameProcess game(1, 1, "127.0.0.1");
    game.SetGameClock(mClock.Clock(false));
    // The sleep fills the frame up to 16 ms but does not go below 5: work of 11 leaves exactly 5,
    // work of 12 would leave 4 and is raised to 5, and work of 40 is over the frame already.
    struct Case
    {
        std::uint32_t work;
        std::uint32_t sleep;
    } cases[] = {{3, 13}, {11, 5}, {12, 5}, {40, 5}, {0, 16}};
    for (const Case& c : cases)
    {
        // Each frame must sleep exactly once, so the previous round's entry is removed first.
        mClock.sleeps->clear();
        const std::uint64_t start = *mClock.now;
        *mClock.now += c.work;
        game.BackendThreadFps(start);
        ASSERT_EQ(mClock.sleeps->size(), 1u);
        EXPECT_EQ(mClock.sleeps->front(), c.sleep) << c.work;
        EXPECT_EQ(game.mLastElapsed, c.work);
    }
    // The maxima survive the shorter last round: 40 is the longest work, and 45 is that work plus
    // its sleep of 5.
    EXPECT_EQ(game.mMaxElapsed, 40u);
    EXPECT_EQ(game.mMaxFrameTime, 45u);
    EXPECT_TRUE(Log().empty());
    const std::uint64_t start = *mClock.now;
    *mClock.now += 1001;
    // 40 ms of work logged nothing and 1001 ms does; the exact limit is not fixed by this test.
    game.BackendThreadFps(start);
    EXPECT_EQ(Log(), std::vector<std::string>{"Warning - Delays may occur on the server. Elapsed Tick(=1001)."});
}

TEST_F(GameThread, ChannelStatusByConnectionCount)
{
    // Each pair of cases stands on both sides of a limit: 299 and 300, 699 and 700, 1199 and 1200.
    // The limit itself already belongs to the higher status.
    struct Case
    {
        std::uint32_t connections;
        std::uint32_t status;
    } cases[] = {{0, 2}, {299, 2}, {300, 3}, {699, 3}, {700, 4}, {1199, 4}, {1200, 5}, {5000, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(ChannelLoadStatus(c.connections), c.status) << c.connections;
}

TEST_F(GameThread, BeforeTheEchoTheStatusStaysAndGoesOutEvery20s)
{
    cGameProcess game(1, 1, "127.0.0.1");
    auto journal = std::make_shared<cRequestJournal>();
    game.SetStartRequests(std::make_unique<cRecordingRequests>(journal));
    game.StartUp().mChannelStatus = CHANNEL_STATUS_READY;
    // The time is passed in, so no waiting is needed. The first call sends at once; 119'999 is
    // 19'999 ms later and sends nothing, 120'000 completes the 20 s and sends, and 120'001 is
    // again too early.
    game.StartUp().ChannelManager(100'000);
    game.StartUp().ChannelManager(119'999);
    game.StartUp().ChannelManager(120'000);
    game.StartUp().ChannelManager(120'001);
    EXPECT_EQ(journal->Statuses(), (std::vector<std::uint8_t>{1, 1}));
}

TEST_F(GameThread, StartUpRunsItsStagesThenTheFrameLoopServesClients)
{
    // Set before Start, so that the first start-up request already finds its answer.
    mStartUpAnswer = AnswerStartUp;
    cGameProcess& game = Start();
    // The status goes out as 1 until the login server echoes it.
    ASSERT_TRUE(WaitUntil([&] { return !mJournal->Statuses().empty(); }));
    EXPECT_EQ(mJournal->Statuses().front(), CHANNEL_STATUS_READY);
    const auto codes = mJournal->Codes();
    // The expected order: the 14 tables, the default items, the channel check, then the
    // initialisation. Only this leading part is compared, since further requests may follow.
    const std::vector<std::uint32_t> startUp = {0x2015, 0x2016, 0x2017, 0x2018, 0x2019, 0x201A, 0x201B, 0x201C,
                                                0x201D, 0x201E, 0x201F, 0x20B5, 0x20EE, 0x20F2, 0x202B,
                                                cRecordingRequests::CHANNEL_CHECK, cRecordingRequests::INIT};
    ASSERT_GE(codes.size(), startUp.size());
    EXPECT_EQ(std::vector<std::uint32_t>(codes.begin(), codes.begin() + startUp.size()), startUp);
    EXPECT_TRUE(Logged("To start from the GameProcess '127.0.0.1:" + std::to_string(game.GetListenPort()) + "'."));
    {
        // The game thread works on the same state, so the test changes it only under the game's
        // lock.
        cCSLock lock(game.Lock());
        game.StartUp().mRunStage |= RUN_ECHO;
    }
    // The frame loop now dispatches: a member's channel-list request is answered half a second of game time later.
    auto client = Connect();
    PerSocketContext* connection = Newest();
    ASSERT_NE(connection, nullptr) << "the connection was closed at once";
    {
        cCSLock lock(game.Lock());
        // No login takes place here, so the connection is marked as a member's by hand and the
        // channel table gets a row to report.
        GetClientInfo(connection).complete.member = 1;
        game.Link().GetChannelTable()[0] = {1, 2};
    }
    const MsgUserPlain request{NM_USER, NM_USER_CHANNEL_LIST_REQ};
    ASSERT_TRUE(client->Send(request));
    const auto list = client->ReadMessage(NM_USER, NM_USER_CHANNEL_LIST);
    ASSERT_TRUE(list.has_value()) << client->LastError();
    EXPECT_EQ(list->payload.size(), 15u);
    // The captcha offset is asked for once: its answer completed the start-up.
    const auto after = mJournal->Codes();
    EXPECT_EQ(std::count(after.begin(), after.end(), cRecordingRequests::CAPTCHA), 1);
}

TEST_F(GameThread, StopDuringStartUpReportsClosingSavesNobodyAndStillTellsTheDatabases)
{
    // Unlike the test before, no start-up answers are installed, so the stop arrives while
    // start-up is still under way.
    Start();
    auto client = Connect();
    // Destroying the game runs its whole end phase; the journal and the log are read only
    // afterwards.
    mGame.reset();
    EXPECT_EQ(mJournal->Statuses(), std::vector<std::uint8_t>{CHANNEL_STATUS_CLOSING});
    const auto codes = mJournal->Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1004u), 0) << "nobody was in the game";
    // These two requests must be the last ones, in this order.
    EXPECT_EQ(std::vector<std::uint32_t>(codes.end() - 2, codes.end()), (std::vector<std::uint32_t>{0x2002, 0x1001}));
    const std::vector<std::string> log = Log();
    // Gives a line's position, or the size of the log if the line is absent.
    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    EXPECT_LT(at("cGameProcess - Disconnect the client is connected to the server."),
              at("cGameProcess - Client's data storage has been completed."));
    EXPECT_LT(at("cGameProcess - Client's data storage has been completed."),
              at("cGameProcess - Shutdown has completed."));
    // Completes the chain: each position is below the next and the last is below the size, so all
    // three lines are present as well as in order.
    EXPECT_LT(at("cGameProcess - Shutdown has completed."), static_cast<long>(log.size()));
    EXPECT_TRUE(client->WaitClosed());
}

TEST_F(GameThread, EndPhaseWaitsABoundedTimeForTheDatabases)
{
    // Set before Start, so neither end request gets an answer and both waits run out.
    mDatabasesAnswer = false;
    Start();
    // Must be set before the reset below, which begins the end phase; each of the two requests
    // waits this long by itself.
    mGame->StartUp().mEndAnswerWaitMs = 2000;
    mGame.reset();
    EXPECT_TRUE(Logged("cGameProcess - No answer to GP_SHUTDOWN within 2000 ms; going on without it."));
    EXPECT_TRUE(Logged("cGameProcess - No answer to GP_SERVERDOWN within 2000 ms; going on without it."));
    EXPECT_TRUE(Logged("cGameProcess - Shutdown has completed."));
    const auto codes = mJournal->Codes();
    // A wait that runs out does not send the request again.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x2002u), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1001u), 1);
}

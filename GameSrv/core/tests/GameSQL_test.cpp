// The game process's database path without a database: contexts by code range, the three posts, the release, the
// request builders' records and lengths, and the result dispatcher's drops, releases and error frame.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <span>
#include <cstring>
#include <functional>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/tests/WideText.h"
#include "GameSrv/core/tests/CapturePool.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/db/CheatRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/QuestRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/db/TitleRecords.h"
#include "common/db/SQLRequestPool.h"
#include "common/tests/TestPaths.h"
#include "common/tests/WaitUntil.h"

namespace
{
// A wide slot of a packed record, read bytewise up to its terminator.

class GameSQLTest : public ::testing::Test
{
protected:
    // Only constructs the world for the given channel. The start waits for SetUp, because it needs
    // the working directory, the sink and both pools in place first. A derived fixture passes
    // another channel number to run the same set-up as another kind of server.
    explicit GameSQLTest(std::uint32_t channelNo = 1) : mWorld{1, channelNo, "127.0.0.1"} {}

    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        mSink = SetLogSink([this](std::string_view line) {
            // The running server logs from its own threads while a test reads the lines, so both
            // sides go through mLogLock.
            std::lock_guard lock(mLogLock);
            mLog.emplace_back(line);
            return true;
        });
        ASSERT_TRUE(mMember.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        ASSERT_TRUE(mGame.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        // The pools are handed over before Initialize, so the game thread finds them from its
        // first frame on.
        mWorld.SetSQLPools(&mMember, &mGame);
        ASSERT_TRUE(mWorld.Initialize("127.0.0.1", 0, 1, 16'384));
    }
    void TearDown() override
    {
        for (int client : mClients)
            ::close(client);
        // The world stops while the capturing sink is still installed, so lines logged during the
        // shutdown still have somewhere to go.
        mWorld.Shutdown(10'000);
        // mLog and mLogLock are declared after mWorld and are destroyed before it. The sink that
        // uses them must be gone by then, or a line logged from the world's destructor would reach
        // dead members.
        SetLogSink(std::move(mSink));
        std::filesystem::current_path(mPrevious);
    }

    // Looks for a whole line, exactly equal, among all lines since SetUp. Nothing clears the log
    // in between, so a match does not show that the line is new. Tests call this while holding the
    // game lock, which fixes the order: game lock first, then log lock.
    bool Logged(const std::string& line)
    {
        std::lock_guard lock(mLogLock);
        for (const std::string& entry : mLog)
            if (entry == line)
                return true;
        return false;
    }

    // A result applied as the game thread applies it.
    void Apply(PerSocketContext* connection, PerIoContext* context)
    {
        // Takes the game lock itself, so the tests close their own lock scope before they call
        // Apply.
        cCSLock lock(mWorld.Lock());
        mWorld.ApplyResult(connection, context);
    }

    // A client connected over loopback and the world server's record of it.
    PerSocketContext* Connect(int& client)
    {
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        // Remembered before the connect, so TearDown closes the socket even when the connection
        // fails.
        mClients.push_back(client);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // The port is asked from the running server; no fixed number has to be free on the
        // machine.
        to.sin_port = htons(mWorld.GetListenPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
            return nullptr;
        // The server accepts in its own time, so the loop looks about once a millisecond, for some
        // ten seconds at most.
        for (int tries = 0; tries < 10'000; ++tries)
        {
            {
                // The lock is held for one look and dropped before the sleep, which leaves the
                // server room to register the client.
                cCSLock lock(mWorld.Lock());
                // The new client is the first busy record whose socket value is not yet in mSeen.
                // That works because the tests connect one client at a time; with two pending,
                // either record could be returned.
                for (PerSocketContext* c = mWorld.SocketContextPool().GetBusyHead(); c; c = c->next)
                    if (c->socket != INVALID_SOCKET && std::find(mSeen.begin(), mSeen.end(), c->socket) == mSeen.end())
                    {
                        // Records are reused; a connection's identity is not.
                        mSeen.push_back(c->socket);
                        return c;
                    }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // No record turned up in time. Callers assert on null before they use the connection.
        return nullptr;
    }

    cCapturePool mMember{"cSQLAccount"};
    cCapturePool mGame{"cSQLGame"};
    // Declared after the two pools and so destroyed before them: the world holds pointers to both.
    cGameProcess mWorld;
    std::vector<int> mClients;
    // Socket values already returned by Connect in this test, so that a second call does not find
    // the first client again.
    std::vector<SOCKET> mSeen;

private:
    std::filesystem::path mPrevious;
    LogSink mSink;
    std::mutex mLogLock;
    std::vector<std::string> mLog;
};
} // namespace

// GetSQL picks the pool from the code alone. The busy counts show which pool lent the context, and
// a code outside the known ranges yields no buffer, no context and one warning.
TEST_F(GameSQLTest, ContextsComeFromThePoolOfTheirCodesRange)
{
    enum Pool
    {
        MEMBER,
        GAME,
        OWN,
        NONE
    };
    // The codes are the ends of each range and their neighbours: 0x1000 to 0x1010 belong to the
    // member pool and 0x2000 to 0x20F3 to the game pool, while 0x0FFF, 0x1011 and 0x20F4 lie just
    // outside.
    const struct
    {
        std::uint32_t code;
        Pool pool;
    } cases[] = {{0x1000, MEMBER}, {0x1010, MEMBER}, {0x2000, GAME}, {0x20F3, GAME},  {0x4000, OWN},
                 {0x0FFF, NONE},   {0x1011, NONE},   {0x20F4, NONE}, {0x3000, NONE}};
    for (const auto& c : cases)
    {
        cCSLock lock(mWorld.Lock());
        // Starts as null so that the refused cases can show GetSQL left it that way.
        PerIoContext* context = nullptr;
        char* buffer = mWorld.GetSQL(context, c.code);
        if (c.pool == NONE)
        {
            EXPECT_EQ(buffer, nullptr) << c.code;
            EXPECT_EQ(context, nullptr) << c.code;
            char line[80];
            std::snprintf(line, sizeof(line), "WARNING - cGameProcess::GetSQL:iParam(=0x%04dxh)", c.code);
            EXPECT_TRUE(Logged(line)) << line;
            // Nothing was lent, so there is nothing to release.
            continue;
        }
        ASSERT_NE(buffer, nullptr) << c.code;
        EXPECT_EQ(context->iParam, c.code);
        EXPECT_EQ(context->requestType, static_cast<std::uint32_t>(IO_REQUEST_POSTED));
        // For the process's own code both counts stay 0: that context comes from neither database
        // pool.
        EXPECT_EQ(mMember.Busy(), c.pool == MEMBER ? 1u : 0u) << c.code;
        EXPECT_EQ(mGame.Busy(), c.pool == GAME ? 1u : 0u) << c.code;
        mWorld.ReleaseSQL(context, 0);
        // Checked per code, so a context that is not given back is blamed on the code that took
        // it.
        EXPECT_EQ(mMember.Busy() + mGame.Busy(), 0u) << c.code;
    }
}

// Two posts that must not reach a pool: one with the process's internal code, and one for a member
// who has no session here.
TEST_F(GameSQLTest, TheGameProcesssOwnPostIsNeverSentAndAMemberWithoutAConnectionSetsNothing)
{
    cCSLock lock(mWorld.Lock());
    PerIoContext* own = nullptr;
    ASSERT_NE(mWorld.GetSQL(own, SQL_GAME_PROCESS_INTERNAL), nullptr);
    EXPECT_FALSE(mWorld.SendSQL(own, 4));
    // The warning shows the code in decimal digits, so 0x4000 reads 16384.
    EXPECT_TRUE(Logged("WARNING - cGameProcess::SendSQL:iParam(=0x16384xh)"));
    // A refused SendSQL leaves the context with the caller, who has to give it back.
    mWorld.ReleaseSQL(own, 4);

    // No session has member 12345, so Post finds no connection. It returns false, and the pool
    // shows neither a post nor a context still lent.
    EXPECT_FALSE(mWorld.Post<SQL_GAME_PROCESS_MEMBER_OUT>(ForMember{12345}, sMemberLogoutRecord{1, 12345, 0},
                                                          COMMONDB_MEMBER_OUT));
    EXPECT_TRUE(mMember.mPosts.empty());
    EXPECT_EQ(mMember.Busy(), 0u);
}

TEST_F(GameSQLTest, AConnectionsPostCarriesItsIdentityAndMemberAndSetsItsFlagsOnlyWhenPosted)
{
    int client = -1;
    // Connect takes the game lock for each look, so it is called before this test takes the lock
    // for good.
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    clientInfo& session = mWorld.Sessions().Session(connection);
    // Set by hand in place of a login; the accepted post below must carry this number in its
    // context.
    session.memberIdx = 77;

    PerIoContext* refused = nullptr;
    mWorld.GetSQL(refused, SQL_GAME_PROCESS_MEMBER_OUT);
    // Makes the capture pool turn the post down, as a pool that cannot take the request would.
    mMember.mAccept = false;
    EXPECT_FALSE(mWorld.SendSQL(connection, refused, 12, COMMONDB_MEMBER_OUT));
    // The flag stays clear after a refusal. Were it set, the session would be marked as waiting
    // for a result that cannot come.
    EXPECT_EQ(Word(session.commonDb), 0u);
    mWorld.ReleaseSQL(refused, 12);

    mMember.mAccept = true;
    PerIoContext* context = nullptr;
    mWorld.GetSQL(context, SQL_GAME_PROCESS_MEMBER_OUT);
    ASSERT_TRUE(mWorld.SendSQL(connection, context, 12, COMMONDB_MEMBER_OUT));
    // The whole word is compared, so a stray second bit would fail too.
    EXPECT_EQ(Word(session.commonDb), static_cast<std::uint32_t>(COMMONDB_MEMBER_OUT));
    ASSERT_EQ(mMember.mPosts.size(), 1u);
    // The key is the connection's address, which is how a result finds its way back to the record
    // it was posted for.
    EXPECT_EQ(mMember.mPosts[0].key, reinterpret_cast<std::uintptr_t>(connection));
    EXPECT_EQ(mMember.mPosts[0].bytes, 12u);
    // The context also keeps the socket value of the moment. A record can be reused while the
    // request runs, and the dispatcher later compares this value to notice.
    EXPECT_EQ(context->socket, connection->socket);
    EXPECT_EQ(context->offset, 12u);
    EXPECT_EQ(context->internal, 77u); // runs in member 77's order
    // The capture pool only holds what is posted; no worker completes it, so the test gives the
    // context back itself.
    mMember.Release(context);
}

// Builders may count on a zeroed buffer only as far as the previous user reported its length on
// release.
TEST_F(GameSQLTest, ReleasedBytesAreZeroWhenTheContextIsTakenAgain)
{
    cCSLock lock(mWorld.Lock());
    PerIoContext* first = nullptr;
    char* buffer = mWorld.GetSQL(first, SQL_GAME_PROCESS_INIT);
    std::memset(buffer, 0xAB, 100);
    // The length covers exactly the bytes dirtied above. A smaller one would leave part of the
    // pattern outside what the release was told about.
    mWorld.ReleaseSQL(first, 100);
    PerIoContext* again = nullptr;
    buffer = mWorld.GetSQL(again, SQL_GAME_PROCESS_INIT);
    // Without this the zero check could pass on a different, unused record and prove nothing.
    ASSERT_EQ(again, first); // the pool hands the same record out again
    EXPECT_TRUE(std::all_of(buffer, buffer + 100, [](char c) { return c == 0; }));
    mWorld.ReleaseSQL(again, 0);
}

namespace
{
// A typed post of a record whose first member is set to `first`, for the connection (null: for none).
template <std::uint32_t Code>
bool PostFirst(cGameProcess& world, PerSocketContext* connection, std::uint32_t first)
{
    // The rest of the record is zero. The first member is written as four raw bytes, so one
    // template serves records whose first fields have different names.
    SQLRecord<Code> record{};
    std::memcpy(&record, &first, sizeof(first));
    return world.Post<Code>(connection, record);
}
struct TypedPost
{
    // A plain function pointer: each instance of PostFirst has the same signature, which lets
    // posts of different record types share one table.
    bool (*post)(cGameProcess&, PerSocketContext*, std::uint32_t);
    std::uint32_t code;
    std::uint32_t length;
};

// Each post, for the connection (null: for none), goes out once with its code, its length and its first member.
void ExpectTypedPosts(cGameProcess& world, cCapturePool& pool, std::span<const TypedPost> rows,
                      PerSocketContext* connection, std::uint32_t first)
{
    // Runs the rows one at a time, so index 0 is the post just made. An ASSERT here leaves this
    // helper only; the calling test goes on and is still marked as failed.
    for (const TypedPost& r : rows)
    {
        pool.mPosts.clear();
        ASSERT_TRUE(r.post(world, connection, first)) << r.code;
        ASSERT_EQ(pool.mPosts.size(), 1u) << r.code;
        const cCapturePool::Post& post = pool.mPosts[0];
        // For a null connection the expected key is 0.
        EXPECT_EQ(post.key, reinterpret_cast<std::uintptr_t>(connection));
        EXPECT_EQ(post.bytes, r.length) << r.code;
        EXPECT_EQ(post.context->iParam, r.code);
        // Copied out rather than read through a cast, which asks nothing of the buffer's
        // alignment.
        std::uint32_t posted = 0;
        std::memcpy(&posted, post.context->buffer, sizeof(posted));
        EXPECT_EQ(posted, first) << r.code;
        // Given back inside the loop, so the rows do not add up to a pile of lent contexts.
        pool.Release(post.context);
    }
    pool.mPosts.clear();
}
} // namespace

// The expected codes and lengths are plain numbers, not the enum names or sizeof. A renumbered
// code or a record whose layout changed therefore fails here instead of moving along with the
// test.
TEST_F(GameSQLTest, TypedPostsAndBuildersPostTheirRecordsWithTheirLengths)
{
    cCSLock lock(mWorld.Lock());
    // Lengths such as 13, 14 and 11 can come about only in records without padding at the end, as
    // their first member takes four bytes.
    const TypedPost rows[] = {{PostFirst<SQL_GAME_PROCESS_ITEM_DEFINE_SELECT>, 0x2020, 252},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_ABILITY_SELECT>, 0x2021, 84},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT>, 0x2022, 8},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_LIMIT_SELECT>, 0x2023, 32},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_CARD_SELECT>, 0x2024, 24},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_CARD_SLOT_SELECT>, 0x2025, 20},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_TAROT_SELECT>, 0x2026, 36},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_ENHANCED_SELECT>, 0x2027, 232},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_ENHANCED_RATE_SELECT>, 0x2028, 256},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_DISJOINT_SELECT>, 0x2029, 64},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_CHANGE_SELECT>, 0x202A, 468},
                              {PostFirst<SQL_GAME_PROCESS_GUILD_SELECT>, 0x20B7, 2744},
                              {PostFirst<SQL_GAME_PROCESS_GUILDUSER_SELECT>, 0x20B6, 13},
                              {PostFirst<SQL_GAME_PROCESS_GUILDSKILL_SELECT>, 0x20C3, 14},
                              {PostFirst<SQL_GAME_PROCESS_GUILDUNION_SELECT>, 0x20C5, 12},
                              {PostFirst<SQL_GAME_PROCESS_FRIEND_SELECT>, 0x2090, 11}};
    // Server-level loads have no connection, so the key must be null; 17 stands in the first field
    // of each record.
    ExpectTypedPosts(mWorld, mGame, rows, nullptr, 17);

    mGame.mPosts.clear();
    ASSERT_TRUE(mWorld.RequestInit());
    ASSERT_EQ(mGame.mPosts.size(), 1u);
    EXPECT_EQ(mGame.mPosts[0].bytes, 8u);
    // Channel 1 is the fixture's default, so the builder takes it from the world and not from an
    // argument.
    EXPECT_EQ(reinterpret_cast<const sGameInitRecord*>(mGame.mPosts[0].context->buffer)->channelNo, 1);
    mGame.Release(mGame.mPosts[0].context);

    // The address text is copied bounded, always ending in its NUL; the numbers are widened with their sign.
    const std::string longAddress(40, '7');
    // The text has 40 characters and 20 come back, so the slot holds 20 and the terminator. Both
    // requests go to the member pool, which has seen no post in this test before.
    ASSERT_TRUE(mWorld.RequestChannelCheck(-2, 3, longAddress.c_str(), 0x0100007F, 14600));
    ASSERT_TRUE(mWorld.RequestCaptchaOffset());
    ASSERT_EQ(mMember.mPosts.size(), 2u);
    EXPECT_EQ(mMember.mPosts[0].bytes, 348u);
    const auto& check = *reinterpret_cast<const sChannelCheckRecord*>(mMember.mPosts[0].context->buffer);
    EXPECT_EQ(check.serverNo, -2);
    EXPECT_EQ(check.channelNo, 3);
    EXPECT_EQ(std::string(check.address), std::string(20, '7'));
    EXPECT_EQ(check.addressNumber, 0x0100007F);
    EXPECT_EQ(check.port, 14600);
    EXPECT_EQ(check.result, 0);
    EXPECT_EQ(mMember.mPosts[1].bytes, 4u);
    EXPECT_EQ(mMember.mPosts[1].context->iParam, static_cast<std::uint32_t>(SQL_GAME_PROCESS_CAPTCHA_OFFSET));
    for (const auto& post : mMember.mPosts)
        mMember.Release(post.context);

    // A post that fails gives the context back.
    mGame.mAccept = false;
    // Post takes the context itself, so on a refusal it also gives it back. This differs from a
    // bare SendSQL, where the caller keeps it.
    EXPECT_FALSE(PostFirst<SQL_GAME_PROCESS_ITEM_DEFINE_SELECT>(mWorld, nullptr, 1));
    EXPECT_EQ(mGame.Busy(), 0u);
}

// The caller names only the code; its range sends the first request to the game pool and the
// second to the member pool. Both pools start empty, so one post in each shows that neither went
// astray.
TEST_F(GameSQLTest, ConnectionBuildersPostForTheirConnection)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    ASSERT_TRUE(PostFirst<SQL_GAME_PROCESS_THEME_USER_SELECT>(mWorld, connection, 5));
    ASSERT_TRUE(PostFirst<SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT>(mWorld, connection, 77));
    ASSERT_EQ(mGame.mPosts.size(), 1u);
    ASSERT_EQ(mMember.mPosts.size(), 1u);
    EXPECT_EQ(mGame.mPosts[0].bytes, 8u);
    EXPECT_EQ(mGame.mPosts[0].key, reinterpret_cast<std::uintptr_t>(connection));
    EXPECT_EQ(reinterpret_cast<const sCharacterLoadRecord*>(mGame.mPosts[0].context->buffer)->characterIdx, 5);
    EXPECT_EQ(mMember.mPosts[0].bytes, 12u);
    EXPECT_EQ(reinterpret_cast<const sMemberTrialSelectRecord*>(mMember.mPosts[0].context->buffer)->memberIdx, 77);
    mGame.Release(mGame.mPosts[0].context);
    mMember.Release(mMember.mPosts[0].context);
}

// A result is applied to a session only when the socket value still matches and the bit is set.
// The context goes back to its pool whether the result was used or dropped.
TEST_F(GameSQLTest, ResultsOfAGoneConnectionOrWithoutTheirBitAreDroppedAndReleased)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    // In order: a result that is awaited and takes its bit; one whose bit is already clear; and
    // one for an earlier user of the record. The last must leave the bit alone, since it belongs
    // to the present connection's own request.
    const struct
    {
        bool sameIdentity;
        bool bitBefore;
        bool bitAfter;
    } cases[] = {{true, true, false}, {true, false, false}, {false, true, true}};
    for (const auto& c : cases)
    {
        PerIoContext* context = nullptr;
        {
            cCSLock lock(mWorld.Lock());
            mWorld.GetSQL(context, SQL_GAME_PROCESS_INVENTORY_SELECT);
            context->socket = c.sameIdentity ? connection->socket : connection->socket + 1; // a record reused since
            // The bit is written directly, without a post, so the capture pool stays out of the
            // picture.
            mWorld.Sessions().Session(connection).gameInDb.inventory = c.bitBefore;
        }
        // Called between two lock scopes, because Apply takes the lock itself.
        Apply(connection, context);
        cCSLock lock(mWorld.Lock());
        EXPECT_EQ(mWorld.Sessions().Session(connection).gameInDb.inventory, c.bitAfter ? 1u : 0u);
        EXPECT_EQ(mGame.Busy(), 0u); // released in every case
    }
}

// A server-level result belongs to no session, so a foreign socket value does not drop it. A code
// the dispatcher does not know is reported, and its context stays lent.
TEST_F(GameSQLTest, ServerLevelResultsIgnoreTheKeyAndUnknownCodesAreNotReleased)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    PerIoContext* context = nullptr;
    {
        cCSLock lock(mWorld.Lock());
        // Marks the request as already sent, as the start-up would. The result then has a bit to
        // clear, which is checked below.
        mWorld.StartUp().mRequestPosted |= POSTED_INIT;
        mWorld.GetSQL(context, SQL_GAME_PROCESS_INIT);
        // The same mismatch that drops a session's result in the test above; here it must make no
        // difference.
        context->socket = connection->socket + 1;
    }
    Apply(connection, context);
    {
        cCSLock lock(mWorld.Lock());
        EXPECT_TRUE(mWorld.StartUp().mStartStage & START_DB_INITIALISED);
        EXPECT_FALSE(mWorld.StartUp().mRequestPosted & POSTED_INIT);
        EXPECT_EQ(mWorld.StartUp().mChannelStatus, static_cast<std::uint32_t>(CHANNEL_STATUS_READY));
    }
    EXPECT_TRUE(Logged("ServerNum(=1)::ChannelNum(=1)is the result of the Game Database initialization. Remove "
                       "Cooltime (=0)."));

    PerIoContext* stray = nullptr;
    {
        cCSLock lock(mWorld.Lock());
        mWorld.GetSQL(stray, SQL_GAME_PROCESS_INIT);
    }
    // Changed after the context was taken, because GetSQL hands out nothing for 0x3000.
    stray->iParam = 0x3000;
    Apply(nullptr, stray);
    EXPECT_TRUE(Logged("WARNING - cGameProcess::CallbackComplete:iParam(=0x12288xh)"));
    EXPECT_EQ(mGame.Busy(), 1u); // not released
    // The dispatcher left it alone, so it goes back through the pool that lent it, without regard
    // to its changed code.
    mGame.Release(stray);
}

// PostResult hands the result over and returns. The effects appear once the game thread gets the
// lock, so the test can tell delivery from application.
TEST_F(GameSQLTest, APoolsResultIsAppliedByTheGameThreadNotByTheThreadThatDeliversIt)
{
    PerIoContext* context = nullptr;
    {
        // Holding the game lock, this thread stands for a pool's worker that delivers while a frame runs.
        cCSLock lock(mWorld.Lock());
        mWorld.StartUp().mRequestPosted |= POSTED_INIT;
        mWorld.GetSQL(context, SQL_GAME_PROCESS_INIT);
        ASSERT_TRUE(mWorld.PostResult(0, context));
        // Still under the lock, so the game thread cannot have run in between. A set stage here
        // would mean PostResult applied the result itself.
        EXPECT_FALSE(mWorld.StartUp().mStartStage & START_DB_INITIALISED);
    }
    // Takes the lock for each look and drops it again; holding it throughout would keep the game
    // thread from doing the work waited for.
    EXPECT_TRUE(WaitUntil([&] {
        cCSLock lock(mWorld.Lock());
        return (mWorld.StartUp().mStartStage & START_DB_INITIALISED) != 0;
    }));
    // A second wait, because the stage may be seen before the context has gone back.
    EXPECT_TRUE(WaitUntil([&] { return mGame.Busy() == 0; })); // and given back to its pool there
}

// A result body reports a fault by returning it. RunPlayerResult turns it into the log line, with
// the request's name and the character index, and marks the connection as closing.
TEST_F(GameSQLTest, ReturnedFaultsGiveOneLineAndCloseTheConnection)
{
    // Static, so the lambdas below can name it without a capture.
    static TB_INVENTORY refused{};
    refused.idx = 4321;
    const struct
    {
        std::function<PlayerResult()> body;
        const char* line;
    } cases[] = {
        {[] { return ResultFault::RequestError(5); }, "ERROR(5) - SQL_GAME_PROCESS_ITEM_SELL - CHARACTER_IDX(9)"},
        {[] { return ResultFault::Inventory(refused); },
         "WARNING - SQL_GAME_PROCESS_ITEM_SELL - CHARACTER_IDX(9) - INVENTORY_IDX(4321)"},
        {[] { return ResultFault::RetValue(-3); }, "RETVALUE(-3) - SQL_GAME_PROCESS_ITEM_SELL - CHARACTER_IDX(9)"},
        // The largest request code is printed as it is, not as a negative number.
        {[] { return ResultFault::RequestError(0xFFFFFFFFu); },
         "ERROR(4294967295) - SQL_GAME_PROCESS_ITEM_SELL - CHARACTER_IDX(9)"},
    };
    for (const auto& c : cases)
    {
        int client = -1;
        // A new client for each case: the one before is already closing, and its flag would make
        // the check pass by itself.
        PerSocketContext* connection = Connect(client);
        ASSERT_NE(connection, nullptr);
        cCSLock lock(mWorld.Lock());
        EXPECT_FALSE(RunPlayerResult(mWorld, connection, "SQL_GAME_PROCESS_ITEM_SELL", 9, c.body));
        EXPECT_TRUE(Logged(c.line)) << c.line;
        EXPECT_TRUE(connection->flags & SOCKET_FLAG_CLOSING) << c.line; // the staged save ends it
    }
    cCSLock lock(mWorld.Lock());
    // A default PlayerResult means no fault. The call returns true, and a null connection is
    // enough since nothing has to be closed.
    EXPECT_TRUE(RunPlayerResult(mWorld, nullptr, "SQL_GAME_PROCESS_ITEM_SELL", 9, [] { return PlayerResult{}; }));
}

namespace
{
// Answers every row request the game pool holds, oldest first, with the row numbered as asked (or as `renumber`
// says); the rows asked for, in the order they were asked.
std::vector<std::uint32_t> AnswerRows(cGameProcess& world, cCapturePool& pool,
                                      const std::function<std::uint32_t(std::uint32_t)>& renumber)
{
    std::vector<std::uint32_t> asked;
    // Goes by index and asks for the size again on each turn, since applying an answer can post
    // the next row to this same vector. An iterator could be left dangling when it grows.
    for (std::size_t next = 0; next < pool.mPosts.size(); ++next)
    {
        // The pointer is copied out before ApplyResult, which may add posts and move the vector's
        // elements.
        PerIoContext* context = pool.mPosts[next].context;
        std::uint32_t row = 0;
        // The row asked for stands in the first four bytes of the record, and the number the row
        // comes back with stands in the next four.
        std::memcpy(&row, context->buffer, sizeof(row));
        asked.push_back(row);
        const std::uint32_t number = renumber(row);
        std::memcpy(context->buffer + 4, &number, sizeof(number));
        context->requestResult = 0;
        {
            cCSLock lock(world.Lock());
            world.ApplyResult(nullptr, context);
        }
    }
    // ApplyResult has already given these contexts back, so the entries are dropped without
    // another release.
    pool.mPosts.clear();
    return asked;
}
} // namespace

// A verify result gives the row count, after which at most ten row requests are under way. Each
// answer sends the next one until the count is reached, and the last answer marks the table as
// loaded.
TEST_F(GameSQLTest, ItemTablesAreReadTenRowsAheadEachRowOnce)
{
    // One count above the limit of ten, one below it, and an empty table that has no rows to ask
    // for.
    const struct
    {
        std::uint32_t bit;
        std::int32_t count;
    } cases[] = {{0, 25}, {1, 3}, {4, 0}};
    for (const auto& c : cases)
    {
        PerIoContext* verify = nullptr;
        {
            cCSLock lock(mWorld.Lock());
            mWorld.StartUp().mRequestPosted |= POSTED_TABLES; // the game thread leaves the table step to this test
            // Stands for the verify request this test answers itself; the bit must be clear again
            // once the table is loaded.
            mWorld.StartUp().mTableRequested |= 1u << c.bit;
            // The verify codes follow the order of the table bits, so adding the bit number gives
            // the code.
            mWorld.GetSQL(verify, SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE + c.bit);
            *reinterpret_cast<sVerifyRecord*>(verify->buffer) = {c.count, 0};
        }
        Apply(nullptr, verify);
        // Before any answer, 25 rows give ten requests, 3 give three and 0 give none.
        EXPECT_EQ(mGame.mPosts.size(), std::min<std::size_t>(c.count, 10)) << c.bit;
        // With 25 rows the first fifteen answers each bring one new request, for rows 11 to 25,
        // and the last ten bring none.
        const std::vector<std::uint32_t> asked = AnswerRows(mWorld, mGame, [](std::uint32_t row) { return row; });
        std::vector<std::uint32_t> expected(static_cast<std::size_t>(c.count));
        std::iota(expected.begin(), expected.end(), 1u);
        EXPECT_EQ(asked, expected) << c.bit; // rows 1 to 10, then one more per answer: each row once
        cCSLock lock(mWorld.Lock());
        // For the empty table this holds straight after the verify result, because AnswerRows
        // finds nothing to do.
        EXPECT_TRUE(mWorld.StartUp().mTableLoaded & (1u << c.bit)) << c.bit;
        EXPECT_FALSE(mWorld.StartUp().mTableRequested & (1u << c.bit)) << c.bit;
    }
    EXPECT_TRUE(ITEMMANAGER->IsDefineComplete());
    EXPECT_EQ(mGame.Busy(), 0u);
}

// A row number from the database is checked against the table's count before use. A bad one drops
// the row, and the table does not count as loaded, which ends the start.
TEST_F(GameSQLTest, ARowNumberedOutsideItsTableIsDroppedAndStopsTheStart)
{
    PerIoContext* verify = nullptr;
    {
        cCSLock lock(mWorld.Lock());
        mWorld.StartUp().mRequestPosted |= POSTED_TABLES;
        mWorld.StartUp().mTableRequested |= 1u << 3;
        mWorld.GetSQL(verify, SQL_GAME_PROCESS_VERIFY_ITEM_LIMIT);
        *reinterpret_cast<sVerifyRecord*>(verify->buffer) = {2, 0};
    }
    Apply(nullptr, verify);
    // Of the two rows, row 1 comes back as 99 and row 2 as asked, so the failure rests on a single
    // row.
    AnswerRows(mWorld, mGame, [](std::uint32_t row) { return row == 1 ? 99u : row; });
    EXPECT_TRUE(Logged("Error - SQL_GAME_PROCESS_ITEM_LIMIT_SELECT - Row(=1) came back numbered 99, not one of 1 to 2: "
                       "it is dropped."));
    EXPECT_TRUE(Logged("The start stops: SQL_GAME_PROCESS_ITEM_LIMIT_SELECT."));
    cCSLock lock(mWorld.Lock());
    // Row 2 arrived in order, yet the table stays unloaded.
    EXPECT_FALSE(mWorld.StartUp().mTableLoaded & (1u << 3));
}

// Some fields are filled before the request runs, so a procedure that leaves them untouched still
// yields a defined value. The lists also have to send just as many bytes as they have entries.
TEST_F(GameSQLTest, BuildersPresetWhatTheProcedureMayLeaveAndCountTheirEntries)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    ASSERT_TRUE(mWorld.RequestSkillInsert(connection, 5, 900, 3, 1, 7));
    ASSERT_TRUE(mWorld.RequestSkillUpdate(connection, 5, 900, 2, 3, 1, 7));
    ASSERT_TRUE(mWorld.RequestSkillCheatInsert(connection, 5, 900, 4, 0));
    ASSERT_TRUE(mWorld.RequestGuildCreate(connection, 5, u"A guild name much longer than its slot", u"Ayla"));
    ASSERT_TRUE(mWorld.RequestFortuneSelect(connection, 5));
    // The last six arguments are three pairs of inventory index and count. A first index of 0
    // means an empty list, even though the other two pairs are filled.
    ASSERT_TRUE(mWorld.RequestInventoryExcept(connection, 0, 1, 7, 1, 8, 1));
    ASSERT_TRUE(mWorld.RequestInventoryExcept(connection, 6, 1, 7, 2, 8, 3));
    ASSERT_EQ(mGame.mPosts.size(), 7u);
    const auto record = [&](std::size_t i) { return mGame.mPosts[i].context->buffer; };
    // Read at fixed byte offsets, not through the record types, so a moved field shows up. In the
    // three skill records the result is the last four bytes: 16 + 4 = 20, 20 + 4 = 24 and 12 + 4 =
    // 16.
    const struct
    {
        std::uint32_t length;
        std::size_t resultAt;
        std::int32_t preset;
    } presets[] = {{20, 16, -1}, {24, 20, -1}, {16, 12, -1}, {2828, 80, -10000}};
    for (std::size_t i = 0; i < std::size(presets); ++i)
    {
        EXPECT_EQ(mGame.mPosts[i].bytes, presets[i].length) << i;
        std::int32_t value = 0;
        std::memcpy(&value, record(i) + presets[i].resultAt, sizeof(value));
        EXPECT_EQ(value, presets[i].preset) << i;
    }
    const auto& guild = *reinterpret_cast<const sGuildCreateRecord*>(record(3));
    // Twenty characters remain of the long name, so the slot has room for 21 with the terminator.
    EXPECT_EQ(WideText(guild.guildName), u"A guild name much lo"); // cut to its slot, terminated
    EXPECT_EQ(WideText(guild.masterName), u"Ayla");
    const auto& fortune = *reinterpret_cast<const sFortuneSelectRecord*>(record(4));
    EXPECT_EQ(mGame.mPosts[4].bytes, 116u);
    // The times are preset to midnight on 1 January 1900, a valid date; an all-zero one would have
    // month 0 and day 0.
    for (const TIMESTAMP_STRUCT& time : fortune.times)
        EXPECT_TRUE(time.year == 1900 && time.month == 1 && time.day == 1 && time.hour == 0 && time.fraction == 0);
    EXPECT_EQ(mGame.mPosts[5].bytes, 4u); // a zero first index: no entry
    EXPECT_EQ(reinterpret_cast<const sInventoryExceptRecord*>(record(5))->count, 0);
    // The count takes 4 bytes and each entry 8, so three entries make 4 + 3 * 8 = 28.
    EXPECT_EQ(mGame.mPosts[6].bytes, 28u);
    const auto& except = *reinterpret_cast<const sInventoryExceptRecord*>(record(6));
    EXPECT_EQ(except.count, 3);
    EXPECT_EQ(except.entries[2].inventoryIdx, 8);
    EXPECT_EQ(except.entries[2].count, 3);
    for (const auto& post : mGame.mPosts)
        mGame.Release(post.context);

    // The member-index form without such a member posts nothing.
    mGame.mPosts.clear();
    EXPECT_FALSE(mWorld.Post<SQL_GAME_PROCESS_PARTYMATCH_INFOSELECT>(ForMember{4242}, sPartyMatchInfoRecord{}));
    EXPECT_TRUE(mGame.mPosts.empty());
    EXPECT_EQ(mGame.Busy(), 0u);
}

// A load without a procedure fails at every selection and fills the log: the selection posts only what the game
// database serves.
TEST_F(GameSQLTest, EveryLoadOfTheSelectionHasItsProcedure)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    mGame.mPosts.clear();
    mWorld.PostCharacterLoads(connection, mWorld.Sessions().Session(connection), 5);
    // Guards the loop below: with no posts at all it would pass without checking anything.
    ASSERT_GE(mGame.mPosts.size(), 8u);
    for (const auto& post : mGame.mPosts)
    {
        // The code is looked up in the game catalogue, so a load added to the selection without a
        // procedure there fails here and is printed in hexadecimal.
        EXPECT_NE(GameRequests().Find(post.context->iParam), nullptr) << std::hex << post.context->iParam;
        mGame.Release(post.context);
    }
}

// The loads are posted for a real connection, so the key check in ExpectTypedPosts now compares a
// true address. The builders after them are checked field by field.
TEST_F(GameSQLTest, CharacterBuildersPostTheirLengthsForTheirConnection)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    const TypedPost rows[] = {{PostFirst<SQL_GAME_PROCESS_INVENTORY_SELECT>, 0x2050, 8},
                              {PostFirst<SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT>, 0x2053, 8},
                              {PostFirst<SQL_GAME_PROCESS_ITEM_BILL_SELECT>, 0x2069, 10},
                              {PostFirst<SQL_GAME_PROCESS_SKILL_SELECT>, 0x209A, 11},
                              {PostFirst<SQL_GAME_PROCESS_INFLUENCE_SELECT>, 0x20A0, 8},
                              {PostFirst<SQL_GAME_PROCESS_SHORTCUT_SELECT>, 0x20A6, 508},
                              {PostFirst<SQL_GAME_PROCESS_QUEST_SELECT>, 0x20AA, 11},
                              {PostFirst<SQL_GAME_PROCESS_QUEST_ENDLISTSELECT>, 0x20B0, 8},
                              {PostFirst<SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT>, 0x20B1, 8},
                              {PostFirst<SQL_GAME_PROCESS_QUEST_REMOVE>, 0x20B2, 8},
                              {PostFirst<SQL_GAME_PROCESS_TITLE_SELECT>, 0x20B4, 16},
                              {PostFirst<SQL_GAME_PROCESS_MAKESKILL_SELECT>, 0x20D4, 8}};
    ExpectTypedPosts(mWorld, mGame, rows, connection, 31);

    // A typed post writes its whole record: the shortcut's found flag reads 0 whatever the context held before.
    PerIoContext* used = nullptr;
    // Fills a context with a pattern and releases it with length 0, which reports no used bytes.
    // The next post then has to overwrite the pattern by itself.
    std::memset(mWorld.GetSQL(used, SQL_GAME_PROCESS_SHORTCUT_SELECT), 0x5A, sizeof(sShortcutSelectRecord));
    mWorld.ReleaseSQL(used, 0);
    mGame.mPosts.clear();
    ASSERT_TRUE(PostFirst<SQL_GAME_PROCESS_SHORTCUT_SELECT>(mWorld, connection, 3));
    // The same context must come back, or the check on the found flag would read a buffer that
    // never held the pattern.
    ASSERT_EQ(mGame.mPosts[0].context, used);
    EXPECT_EQ(reinterpret_cast<const sShortcutSelectRecord*>(mGame.mPosts[0].context->buffer)->found, 0);
    mGame.Release(mGame.mPosts[0].context);

    mGame.mPosts.clear();
    ASSERT_TRUE(mWorld.RequestCharacterLogin(connection, u"A target name longer than its slot", u"hello", 380));
    ASSERT_TRUE(mWorld.RequestCharacterGmJobUpdate(connection, 5, 12, 2, 99));
    ASSERT_TRUE(mWorld.RequestInventoryMerge(connection, 70, 71, 6));
    // Two deletions alike but for the last argument, 2 and then 1, to show that values other than
    // 1 do not count as the player's request.
    ASSERT_TRUE(mWorld.RequestCharacterDelete(connection, 400, 5, 2));
    ASSERT_TRUE(mWorld.RequestCharacterDelete(connection, 400, 5, 1));
    ASSERT_EQ(mGame.mPosts.size(), 5u);
    const std::uint32_t lengths[] = {300, 16, 16, 44, 44};
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        EXPECT_EQ(mGame.mPosts[i].bytes, lengths[i]) << i;
    const auto record = [&](std::size_t i) { return mGame.mPosts[i].context->buffer; };
    const auto& login = *reinterpret_cast<const sCharacterLoginRecord*>(record(0));
    // Seventeen characters remain, so this slot is 18 wide, shorter than that of a guild name.
    EXPECT_EQ(WideText(login.name), u"A target name lon"); // cut to its slot, terminated
    EXPECT_EQ(WideText(login.whisper), u"hello");
    EXPECT_EQ(login.linkedSlot, 380);
    const auto& job = *reinterpret_cast<const sGmJobUpdateRecord*>(record(1));
    // The values 5, 12, 2 and 99 all differ, so two swapped arguments would land in the wrong
    // fields and fail.
    EXPECT_TRUE(job.characterIdx == 5 && job.job == 12 && job.treeLength == 99 && job.classGroup == 2);
    const auto& merge = *reinterpret_cast<const sInventoryMergeRecord*>(record(2));
    EXPECT_TRUE(merge.sourceIdx == 70 && merge.targetIdx == 71 && merge.count == 6);
    const auto& remove = *reinterpret_cast<const sCharacterDeleteRecord*>(record(3));
    EXPECT_TRUE(remove.memberIdx == 400 && remove.row.characterIdx == 5);
    EXPECT_EQ(remove.requested, 0); // only a flag of 1 marks the player's own request
    EXPECT_EQ(reinterpret_cast<const sCharacterDeleteRecord*>(record(4))->requested, 1);
    for (const auto& post : mGame.mPosts)
        mGame.Release(post.context);
}

// Five builders share one signature and are checked in a table; the remaining ones carry more
// fields and are checked singly.
TEST_F(GameSQLTest, GuildBuildersWriteTheGuildAndItsMember)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    const struct
    {
        // A pointer to a member function, so one loop can call builders that differ only in name.
        bool (cGameProcess::*build)(PerSocketContext*, std::uint32_t, std::uint32_t);
        std::uint32_t code;
        std::uint32_t length;
    } members[] = {{&cGameProcess::RequestGuildDelete, 0x20B9, 12},
                   {&cGameProcess::RequestBeginnerGuildDelete, 0x20C9, 12},
                   {&cGameProcess::RequestGuilduserAdd, 0x20BD, 16},
                   {&cGameProcess::RequestGuilduserOut, 0x20BE, 28},
                   {&cGameProcess::RequestGuilduserCut, 0x20BF, 28}};
    for (const auto& r : members)
    {
        mGame.mPosts.clear();
        ASSERT_TRUE((mWorld.*r.build)(connection, 44, 9));
        ASSERT_EQ(mGame.mPosts.size(), 1u) << r.code;
        const cCapturePool::Post& post = mGame.mPosts[0];
        EXPECT_EQ(post.key, reinterpret_cast<std::uintptr_t>(connection));
        EXPECT_EQ(post.bytes, r.length) << r.code;
        EXPECT_EQ(post.context->iParam, r.code);
        // The records differ in length but begin with the guild and then the character, so the
        // delete record's type can read the start of all five.
        const auto& record = *reinterpret_cast<const sGuildDeleteRecord*>(post.context->buffer);
        EXPECT_TRUE(record.guildIdx == 44 && record.characterIdx == 9) << r.code;
        mGame.Release(post.context);
    }

    mGame.mPosts.clear();
    const TIMESTAMP_STRUCT date{2026, 12, 14, 9, 30, 0, 0};
    std::vector<std::uint8_t> mark(2360);
    // The byte values count up and wrap to 0 after 255. Unlike a constant fill, this shows a mark
    // that was copied from the wrong offset.
    std::iota(mark.begin(), mark.end(), std::uint8_t{0});
    ASSERT_TRUE(mWorld.RequestGuilduserGiveposition(connection, 44, 9, 3));
    ASSERT_TRUE(mWorld.RequestGuildmarkUpdate(connection, 44, date, mark.data()));
    ASSERT_TRUE(mWorld.RequestGuildCreateBeginner(connection, 9, 6, 12, u"Ayla"));
    ASSERT_TRUE(mWorld.RequestBeginnerGuilduserAdd(connection, 44, 9, 6, 12, u"Ayla"));
    ASSERT_EQ(mGame.mPosts.size(), 4u);
    const std::uint32_t lengths[] = {16, 2384, 2812, 56};
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        EXPECT_EQ(mGame.mPosts[i].bytes, lengths[i]) << i;
    const auto record = [&](std::size_t i) { return mGame.mPosts[i].context->buffer; };
    EXPECT_EQ(reinterpret_cast<const sGuildUserPositionRecord*>(record(0))->position, 3);
    const auto& update = *reinterpret_cast<const sGuildMarkUpdateRecord*>(record(1));
    EXPECT_EQ(update.date.year, 2026);
    EXPECT_EQ(update.date.minute, 30);
    // Compares all 2360 bytes, so a mark cut short by even one byte fails.
    EXPECT_EQ(0, std::memcmp(update.mark, mark.data(), mark.size()));
    const auto& beginner = *reinterpret_cast<const sGuildCreateBeginnerRecord*>(record(2));
    EXPECT_TRUE(beginner.guild.masterIdx == 3 && beginner.guild.kind == 1); // the procedure overwrites both
    EXPECT_TRUE(beginner.characterIdx == 9 && beginner.job == 6 && beginner.level == 12);
    EXPECT_EQ(WideText(beginner.name), u"Ayla");
    const auto& joined = *reinterpret_cast<const sBeginnerGuildUserAddRecord*>(record(3));
    EXPECT_TRUE(joined.guildIdx == 44 && joined.characterIdx == 9 && joined.job == 6 && joined.level == 12);
    // The builder has no argument for the position; it sets 1 itself.
    EXPECT_EQ(joined.position, 1);
    EXPECT_EQ(WideText(joined.name), u"Ayla");
    for (const auto& post : mGame.mPosts)
        mGame.Release(post.context);
}

// Gives neighbouring fields different values, so that a swap of two arguments shows in the record
// that is posted.
TEST_F(GameSQLTest, InventoryAndCharacterBuildersCarryTheirFields)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    TB_INVENTORY item{};
    item.idx = 812;
    item.itemId = 3301;
    item.count = 4;
    std::uint32_t option = 0x7;
    // The option goes in by pointer because the builder changes the caller's word as well as
    // filling the record: 0x7 without the bit of value 2 is 0x5.
    ASSERT_TRUE(mWorld.SaveItemPwdOption(connection, 5, &option, 1));
    ASSERT_TRUE(mWorld.RequestInventoryDelete(connection, 66, 5, item));
    ASSERT_TRUE(mWorld.RequestInventorySwap(connection, 810, 33, 811, 34));
    ASSERT_TRUE(mWorld.RequestInventoryMove(connection, 810, 400, 1));
    ASSERT_EQ(mGame.mPosts.size(), 4u);
    const std::uint32_t lengths[] = {12, 56, 20, 8};
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        EXPECT_EQ(mGame.mPosts[i].bytes, lengths[i]) << i;
    const auto record = [&](std::size_t i) { return mGame.mPosts[i].context->buffer; };
    EXPECT_EQ(option, 0x5u); // the clear flag takes bit 1 off the player's word
    const auto& pwd = *reinterpret_cast<const sItemPwdOptionRecord*>(record(0));
    EXPECT_TRUE(pwd.characterIdx == 5 && pwd.option == 0x5u && pwd.result == 0);
    const auto& removed = *reinterpret_cast<const sInventoryDeleteRecord*>(record(1));
    EXPECT_TRUE(removed.key == 66 && removed.characterIdx == 5);
    // The whole item row travels in the record, not just its index, and is compared byte for byte.
    EXPECT_EQ(0, std::memcmp(&removed.item, &item, sizeof(item)));
    const auto& swap = *reinterpret_cast<const sInventorySwapRecord*>(record(2));
    EXPECT_TRUE(swap.firstIdx == 810 && swap.firstSlot == 33 && swap.secondIdx == 811 && swap.secondSlot == 34);
    const auto& move = *reinterpret_cast<const sInventoryMoveRecord*>(record(3));
    EXPECT_TRUE(move.inventoryIdx == 810 && move.slot == 400 && move.flag == 1);
    for (const auto& post : mGame.mPosts)
        mGame.Release(post.context);

    // Without a player: one line, no context taken, nothing posted.
    mGame.mPosts.clear();
    // The null pointer is noticed before a context is taken, hence the busy count of 0 below.
    EXPECT_FALSE(mWorld.SaveItemPwdOption(connection, 5, nullptr, 1));
    EXPECT_TRUE(Logged("cGameProcess::SaveItemPwdOption - (heroInfo == NULL), "));
    EXPECT_TRUE(mGame.mPosts.empty());
    EXPECT_EQ(mGame.Busy(), 0u);
}

// These records have a variable length: a fixed head with the character and the count, then the
// entries packed one after another.
TEST_F(GameSQLTest, CoolTimeListsPostTheirEntriesAndAnEmptyListNothing)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    const SkillCoolTimeEntry skills[] = {{900, 1, 4000}, {901, 2, 12500}};
    const RecipeCoolTimeEntry recipes[] = {{0x103, 7, 60000}, {0x104, 8, 1000}, {0x105, 9, 2000}};
    ASSERT_TRUE(mWorld.RequestCharacterSkillCooltime(connection, 5, skills, 2));
    ASSERT_TRUE(mWorld.RequestRecipeCooltime(connection, 5, recipes, 3));
    // An empty list counts as success. It returns true although no request goes out, so callers
    // need no check of their own.
    ASSERT_TRUE(mWorld.RequestCharacterSkillCooltime(connection, 5, nullptr, 0));
    ASSERT_TRUE(mWorld.RequestRecipeCooltime(connection, 5, nullptr, 0));
    ASSERT_EQ(mGame.mPosts.size(), 2u); // nothing to save: no request
    // The head takes 15 bytes and each entry 9, so two skills make 33.
    EXPECT_EQ(mGame.mPosts[0].bytes, 9u * 2 + 15);
    // Here the head is as long as one entry, 12 bytes, so three recipes make 48.
    EXPECT_EQ(mGame.mPosts[1].bytes, 12u * (3 + 1));
    const auto& skill = *reinterpret_cast<const sSkillCoolTimeRecord*>(mGame.mPosts[0].context->buffer);
    EXPECT_TRUE(skill.characterIdx == 5 && skill.count == 2);
    // The entries start right behind the head; a gap or a wrong head size would shift them and
    // fail the comparison.
    EXPECT_EQ(0, std::memcmp(mGame.mPosts[0].context->buffer + sizeof(skill), skills, sizeof(skills)));
    const auto& recipe = *reinterpret_cast<const sRecipeCoolTimeRecord*>(mGame.mPosts[1].context->buffer);
    EXPECT_TRUE(recipe.characterIdx == 5 && recipe.count == 3);
    EXPECT_EQ(0, std::memcmp(mGame.mPosts[1].context->buffer + sizeof(recipe), recipes, sizeof(recipes)));
    EXPECT_EQ(mGame.Busy(), 2u);
    for (const auto& post : mGame.mPosts)
        mGame.Release(post.context);
}

class TutorialSQLTest : public GameSQLTest
{
protected:
    // Channel 501 makes the world a tutorial server; everything else is inherited.
    TutorialSQLTest() : GameSQLTest(501) {}
};

// On a tutorial server the save is skipped but reported as done, so callers do not take it for a
// failure.
TEST_F(TutorialSQLTest, SkillCoolTimesAreNotSavedOnTheTutorialServer)
{
    int client = -1;
    PerSocketContext* connection = Connect(client);
    ASSERT_NE(connection, nullptr);
    cCSLock lock(mWorld.Lock());
    // Makes sure the channel really gave this kind of server, since the checks below would mean
    // nothing on another.
    ASSERT_EQ(mWorld.GetServerType(), static_cast<std::uint32_t>(_E_ST_ID_TUTORIAL_));
    // One real entry, because an empty list posts nothing on any server and would hide the
    // difference.
    const SkillCoolTimeEntry skills[] = {{900, 1, 4000}};
    EXPECT_TRUE(mWorld.RequestCharacterSkillCooltime(connection, 5, skills, 1));
    EXPECT_TRUE(mGame.mPosts.empty());
    EXPECT_EQ(mGame.Busy(), 0u);
}

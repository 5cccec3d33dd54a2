#pragma once
// A game process started on the sample content at a free loopback port, with a recording double of its request
// path (which can answer like the databases) and a game clock that moves only when the game thread sleeps. The
// game thread stays in its start-up phase unless a test lets it through, so tests drive the per-connection pass
// themselves; the start-up loop still flushes the sends and applies the closes of the I/O threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "common/tests/WaitUntil.h"
#include "tools/worldclient/WorldClient.h"
#include "common/tests/TestPaths.h"

struct PostedRequest
{
    PerSocketContext* connection;
    std::uint32_t code;
    std::string record;
    std::uint32_t flags;
};

// What the request path was asked for; it outlives the game process that asked.
class cRequestJournal
{
public:
    void Add(PostedRequest post)
    {
        std::lock_guard lock(mMutex);
        mPosts.push_back(std::move(post));
    }
    void AddStatus(std::uint8_t status)
    {
        std::lock_guard lock(mMutex);
        mStatuses.push_back(status);
    }
    std::vector<PostedRequest> Posts()
    {
        std::lock_guard lock(mMutex);
        return mPosts;
    }
    std::vector<std::uint32_t> Codes()
    {
        std::vector<std::uint32_t> codes;
        for (const PostedRequest& post : Posts())
            codes.push_back(post.code);
        return codes;
    }
    // Forgets the posts so far (a test that reuses connection records counts each record's posts afresh).
    void Clear()
    {
        std::lock_guard lock(mMutex);
        mPosts.clear();
    }
    std::vector<std::uint8_t> Statuses()
    {
        std::lock_guard lock(mMutex);
        return mStatuses;
    }

private:
    std::mutex mMutex;
    std::vector<PostedRequest> mPosts;
    std::vector<std::uint8_t> mStatuses;
};

// Records every request and status; `answer` runs for each post (under the game lock) as a database result would.
class cRecordingRequests : public cGameStartRequests
{
public:
    explicit cRecordingRequests(std::shared_ptr<cRequestJournal> journal) : mJournal(std::move(journal)) {}

    std::function<void(std::uint32_t code, PerSocketContext* connection)> answer;
    std::atomic<bool> postsSucceed{true};

    bool Post(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t length,
              std::uint32_t flags) override
    {
        mJournal->Add({connection, code, std::string(static_cast<const char*>(record), length), flags});
        if (!postsSucceed)
            return false;
        if (connection)
            SetWord(GetClientInfo(connection).commonDb, Word(GetClientInfo(connection).commonDb) | flags);
        if (answer)
            answer(code, connection);
        return true;
    }
    bool RequestChannelCheck(std::uint32_t, std::uint32_t, const std::string&, std::uint32_t, std::uint16_t) override
    {
        return Post(nullptr, CHANNEL_CHECK, "", 0, 0);
    }
    bool RequestInit(std::uint32_t) override { return Post(nullptr, INIT, "", 0, 0); }
    bool RequestCaptchaOffset() override { return Post(nullptr, CAPTCHA, "", 0, 0); }
    bool SendChannelStatus(std::uint32_t, std::uint8_t status) override
    {
        mJournal->AddStatus(status);
        return true;
    }

    // Codes of the three builders in the record.
    static constexpr std::uint32_t CHANNEL_CHECK = 0xC0001;
    static constexpr std::uint32_t INIT = 0xC0002;
    static constexpr std::uint32_t CAPTCHA = 0xC0003;

private:
    std::shared_ptr<cRequestJournal> mJournal;
};

// A clock that moves by exactly what the game thread sleeps (and by what a test adds).
struct SteppedClock
{
    std::shared_ptr<std::atomic<std::uint64_t>> now = std::make_shared<std::atomic<std::uint64_t>>(1'000'000);
    std::shared_ptr<std::vector<std::uint32_t>> sleeps = std::make_shared<std::vector<std::uint32_t>>();

    GameClock Clock(bool realSleep) const
    {
        auto time = now;
        auto slept = sleeps;
        return GameClock{[time] { return time->load(); },
                         [time, slept, realSleep](std::uint32_t ms) {
                             slept->push_back(ms);
                             if (realSleep)
                                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
                             *time += ms;
                         }};
    }
};

class GameServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        std::string error;
        mTable = *LoadScrambleTable(SCRAMBLE_FILE, error);
        mSink = SetLogSink([this](std::string_view line) {
            std::lock_guard lock(mLogMutex);
            mLog.emplace_back(line);
            return true;
        });
    }
    void TearDown() override
    {
        mGame.reset();
        SetLogSink(std::move(mSink));
        std::filesystem::current_path(mPrevious);
    }

    // A game process on channel 1 at a free port; the game thread stays in start-up.
    cGameProcess& Start(std::uint32_t channel = 1)
    {
        mGame = std::make_unique<cGameProcess>(1, channel, "127.0.0.1");
        mJournal = std::make_shared<cRequestJournal>();
        auto requests = std::make_unique<cRecordingRequests>(mJournal);
        mRequests = requests.get();
        // The databases answer the end phase's two requests at once. Set before the game thread starts: it posts
        // its first requests at once.
        if (mDatabasesAnswer)
            requests->answer = [game = mGame.get(), startUp = mStartUpAnswer](std::uint32_t code,
                                                                              PerSocketContext* connection) {
                if (startUp)
                    startUp(*game, code);
                Answer(*game, code, connection);
            };
        mGame->SetStartRequests(std::move(requests));
        mGame->SetGameClock(mClock.Clock(true));
        mGame->StartUp().mEndAnswerWaitMs = 3000; // game time: about 190 frames
        mGame->SetMaxConnections(mMaxConnections);
        mGame->SetAdmissionWindow(mAdmissionMs);
        EXPECT_TRUE(mGame->Initialize("127.0.0.1", 0, 1, 16384));
        return *mGame;
    }

    // The databases' answers to the end phase's requests and to the member logout, at once.
    static void Answer(cGameProcess& game, std::uint32_t code, PerSocketContext* connection)
    {
        if (code == 0x2002)
            game.StartUp().mRunStage |= RUN_SHUTDOWN;
        if (code == 0x1001)
            game.StartUp().mRunStage |= RUN_SERVERDOWN;
        if (code == 0x1004 && connection)
        {
            clientInfo& client = GetClientInfo(connection);
            client.commonDb.memberLogout = 0;
            client.complete.member = 0;
        }
    }

    // The requests posted through the request path, of one code, in order.
    std::vector<PostedRequest> PostsOf(std::uint32_t code)
    {
        std::vector<PostedRequest> posts;
        for (PostedRequest& post : mJournal->Posts())
            if (post.code == code)
                posts.push_back(post);
        return posts;
    }
    // Hands a result to the dispatcher for the connection, as a pool would: `record` (and `extra` behind it) in
    // a request buffer.
    void HandResult(PerSocketContext* connection, std::uint32_t code, const void* record, std::size_t length,
                    std::uint32_t requestResult, const std::string& extra)
    {
        std::vector<char> buffer(32768, 0);
        std::memcpy(buffer.data(), record, length);
        std::memcpy(buffer.data() + length, extra.data(), extra.size());
        PerIoContext context{};
        context.buffer = buffer.data();
        context.length = static_cast<std::uint32_t>(buffer.size());
        context.offset = static_cast<std::uint32_t>(length + extra.size());
        context.iParam = code;
        context.requestResult = requestResult;
        {
            cCSLock lock(mGame->Lock());
            context.socket = connection->socket;
        }
        {
            cCSLock lock(mGame->Lock());
            mGame->ConnectionResult(connection, context);
        }
    }

    std::unique_ptr<cWorldClient> Connect()
    {
        auto client = std::make_unique<cWorldClient>(mTable, 5'000);
        EXPECT_TRUE(client->Connect("127.0.0.1", mGame->GetListenPort())) << client->LastError();
        return client;
    }
    // The connection accepted last (the pool keeps the newest first).
    PerSocketContext* Newest()
    {
        cCSLock lock(mGame->Lock());
        return mGame->SocketContextPool().GetBusyHead();
    }
    bool IsClosing(PerSocketContext* connection)
    {
        cCSLock lock(mGame->Lock());
        return connection->flags & SOCKET_FLAG_CLOSING;
    }
    // Closed by the server: still closing, or already released by the game thread's pass (the record then no
    // longer holds `socket`), so the answer does not depend on how far that thread has got.
    bool IsClosed(PerSocketContext* connection, SOCKET socket)
    {
        cCSLock lock(mGame->Lock());
        return (connection->flags & SOCKET_FLAG_CLOSING) || connection->socket != socket;
    }
    SOCKET SocketOf(PerSocketContext* connection)
    {
        cCSLock lock(mGame->Lock());
        return connection->socket;
    }
    // Until the connection's buffered frames reach `bytes` (an I/O thread buffers them).
    bool WaitBuffered(PerSocketContext* connection, std::uint32_t bytes)
    {
        return WaitUntil([&] {
            cCSLock lock(mGame->NetLock());
            return connection->recvLength >= bytes;
        });
    }
    std::vector<std::string> Log()
    {
        std::lock_guard lock(mLogMutex);
        return mLog;
    }
    bool Logged(const std::string& line)
    {
        for (const std::string& entry : Log())
            if (entry == line)
                return true;
        return false;
    }

    std::filesystem::path mPrevious;
    ScrambleTable mTable{};
    LogSink mSink;
    std::mutex mLogMutex;
    std::vector<std::string> mLog;
    SteppedClock mClock;
    std::unique_ptr<cGameProcess> mGame;
    std::uint32_t mMaxConnections = 0; // MAX_CONNECTIONS of the next Start; 0: none
    std::uint64_t mAdmissionMs = 0;    // the admission window of the next Start; 0: none
    bool mDatabasesAnswer = true; // whether the next Start's request path answers at all
    std::function<void(cGameProcess&, std::uint32_t code)> mStartUpAnswer; // also answers the next Start's requests
    cRecordingRequests* mRequests = nullptr; // owned by the game process
    std::shared_ptr<cRequestJournal> mJournal;
};

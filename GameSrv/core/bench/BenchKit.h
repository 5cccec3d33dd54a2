#pragma once
// What the world server's load benchmarks (and the request fuzz target) share: a start-up whose databases and login
// server answer at once, players entered into the world without a login, and the figures the benchmarks report.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameSrv/core/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/GameStartUp.h"
#include "GameSrv/core/PayloadScramble.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/Clock.h"
#include "common/tests/TestPaths.h"

// While a benchmark runs: the sample content's folder is the working folder, the log is quiet and the clients'
// scramble table is loaded; the folder and the log are given back at the end.
class cBenchContent
{
public:
    cBenchContent() : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        mQuiet = SetLogSink([](std::string_view) { return true; });
        std::string error;
        mTable = *LoadScrambleTable(SCRAMBLE_FILE, error);
    }
    ~cBenchContent()
    {
        SetLogSink(std::move(mQuiet));
        std::filesystem::current_path(mPrevious);
    }
    cBenchContent(const cBenchContent&) = delete;
    cBenchContent& operator=(const cBenchContent&) = delete;

    const ScrambleTable& Table() const { return mTable; }

private:
    std::filesystem::path mPrevious;
    LogSink mQuiet;
    ScrambleTable mTable{};
};

// The databases and the login server as they answer a start-up that goes through.
class cInstantStart : public cGameStartRequests
{
public:
    explicit cInstantStart(cGameProcess& game) : mGame(game) {}
    bool Post(PerSocketContext*, std::uint32_t code, const void*, std::uint32_t, std::uint32_t) override
    {
        static constexpr std::uint32_t TABLES[] = {0x2015, 0x2016, 0x2017, 0x2018, 0x2019, 0x201A, 0x201B,
                                                   0x201C, 0x201D, 0x201E, 0x201F, 0x20B5, 0x20EE, 0x20F2};
        for (std::uint32_t bit = 0; bit < std::size(TABLES); ++bit)
            if (code == TABLES[bit])
                mGame.StartUp().mTableLoaded |= 1u << bit;
        if (code == 0x202B)
            mGame.StartUp().mStartStage |= START_DEFAULT_ITEMS;
        if (code == 0x2002)
            mGame.StartUp().mRunStage |= RUN_SHUTDOWN;
        if (code == 0x1001)
            mGame.StartUp().mRunStage |= RUN_SERVERDOWN;
        return true;
    }
    bool RequestChannelCheck(std::uint32_t, std::uint32_t, const std::string&, std::uint32_t, std::uint16_t) override
    {
        mGame.StartUp().mStartStage |= START_CHANNEL_CHECKED;
        return true;
    }
    bool RequestInit(std::uint32_t) override
    {
        mGame.StartUp().mStartStage |= START_DB_INITIALISED;
        mGame.StartUp().mChannelStatus = CHANNEL_STATUS_READY;
        mGame.StartUp().mRunStage |= RUN_ECHO;
        return true;
    }
    bool RequestCaptchaOffset() override
    {
        mGame.StartUp().mRunStage |= RUN_CAPTCHA;
        return true;
    }
    bool SendChannelStatus(std::uint32_t, std::uint8_t) override { return true; }

private:
    cGameProcess& mGame;
};

template <class Value>
double Percentile(std::vector<Value> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

inline double CpuSeconds(clockid_t clock)
{
    timespec spec{};
    clock_gettime(clock, &spec);
    return spec.tv_sec + spec.tv_nsec / 1e9;
}

// A game process started at once on the sample content with room for `clients` connections; its game thread keeps
// each frame's work time while the measurement runs.
class cBenchGame
{
public:
    explicit cBenchGame(std::uint32_t clients) : mGame(std::make_unique<cGameProcess>(1, 1, "127.0.0.1"))
    {
        mGame->SetStartRequests(std::make_unique<cInstantStart>(*mGame));
        mGame->SetMaxConnections(clients + 16);
        GameClock clock = SystemGameClock();
        clock.sleep = [this](std::uint32_t ms) {
            if (mMeasuring)
            {
                std::lock_guard lock(mSampleLock);
                mFrames.push_back(mGame->mLastElapsed);
            }
            mGame->WaitForTasks(ms);
        };
        mGame->SetGameClock(clock);
        mGame->SetResultWaitObserver([this](std::uint64_t ns) {
            std::lock_guard lock(mSampleLock);
            mResultWaits.push_back(ns / 1000.0);
        });
        mStarted = mGame->Initialize("127.0.0.1", 0, 2, 16384);
    }
    bool Started() const { return mStarted; }
    cGameProcess& Game() { return *mGame; }
    // Starts the measurement: the frames and the CPU from here on.
    void Measure()
    {
        getrusage(RUSAGE_SELF, &mBefore);
        mDriverBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        mMeasuring = true;
        mFeeder = std::thread([this] { FeedResults(); });
    }
    // Ends it and stops the game process; the figures go to the benchmark's counters. The server's CPU is the
    // process's less the calling (driver's) thread's.
    void Report(benchmark::State& state, double wallSeconds)
    {
        mMeasuring = false;
        mFeeder.join();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double driver = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mDriverBefore;
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        const double process = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(mBefore.ru_utime) -
                               seconds(mBefore.ru_stime);
        std::uint32_t connected = 0, free = 0, total = 0;
        mGame->GetSocketContextCount(connected, free, total);
        mGame.reset();
        std::lock_guard lock(mSampleLock);
        state.counters["frames"] = static_cast<double>(mFrames.size());
        state.counters["frame_work_median_ms"] = Percentile(mFrames, 0.5);
        state.counters["frame_work_p99_ms"] = Percentile(mFrames, 0.99);
        state.counters["frame_work_max_ms"] = Percentile(mFrames, 1.0);
        // The feeder's CPU is a database worker's, not the game's: it counts with the server.
        state.counters["server_cpu_percent"] = 100.0 * (process - driver) / wallSeconds;
        state.counters["result_wait_median_us"] = Percentile(mResultWaits, 0.5);
        state.counters["result_wait_p99_us"] = Percentile(mResultWaits, 0.99);
        state.counters["results"] = static_cast<double>(mResultWaits.size());
        state.counters["connected_at_end"] = connected;
        double load[3] = {};
        getloadavg(load, 3);
        state.counters["load_avg_1min"] = load[0];
    }

private:
    // A database worker's stand-in while the measurement runs: a result every 5 ms through the game process's
    // result path (a code of its own, which only goes back to its pool); the observer keeps each one's wait.
    void FeedResults()
    {
        while (mMeasuring)
        {
            PerIoContext* context = mGame->AllocIoContext(IO_REQUEST_POSTED);
            context->iParam = SQL_GAME_PROCESS_INTERNAL;
            context->internal = 0;
            mGame->PostResult(0, context);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::unique_ptr<cGameProcess> mGame;
    bool mStarted = false;
    std::thread mFeeder;
    std::vector<double> mResultWaits; // microseconds
    std::mutex mSampleLock;
    std::vector<std::uint32_t> mFrames;
    std::atomic<bool> mMeasuring{false};
    rusage mBefore{};
    double mDriverBefore = 0.0;
};

// The server's connection `c` becomes the member `member` whose character, named `prefix` and `number`, stands in
// the world at `at` of `map`, as after a login (no database: it vanishes with the process). Under the game lock.
inline cPlayer* EnterBotPlayer(cGameProcess& game, PerSocketContext* c, std::uint32_t member, const char16_t* prefix,
                               std::uint32_t number, std::uint16_t map, const Vector2D& at)
{
    if (!game.SocketContextPool().RegisterKey(c, member))
        return nullptr;
    clientInfo& info = GetClientInfo(c);
    info.complete.member = info.complete.character = info.complete.gameIn = 1;
    info.memberIdx = member;
    info.characterIdx = member;
    const std::string digits = std::to_string(number);
    const std::u16string name = prefix + std::u16string(digits.begin(), digits.end());
    cPlayer* player = OBJECTMANAGER->AddPlayer(member, member, name.c_str(), 0, 0, "127.0.0.1");
    if (player == nullptr)
        return nullptr;
    player->SetLoginPosition(map, at.x, at.y);
    return GRIDMANAGER->AddPlayer(player) ? player : nullptr;
}

#pragma once
// What the world server's load benchmarks (and the request fuzz target) share: a start-up whose databases and login
// server answer at once, players entered into the world without a login, their saves through a real pool while a
// benchmark measures, and the figures the benchmarks report.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameSrv/core/bench/ServerCores.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameSQLRequests.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/session/PayloadScramble.h"
#include "GameSrv/db/SQLGame.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/Clock.h"
#include "common/tests/TestConnection.h"
#include "common/tests/TestPaths.h"

// While a benchmark runs: the sample content's folder (or `folder`, a content folder of its own) is the working
// folder, the log is quiet but for its first warnings (a run that failed names its cause with them) and the
// clients' scramble table is loaded; the folder and the log are given back at the end.
class cBenchContent
{
public:
    cBenchContent() : cBenchContent(std::filesystem::path(nyra::test::SourceDir()) / "data") {}
    explicit cBenchContent(const std::filesystem::path& folder) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
        mQuiet = SetLogSink([this](std::string_view line) {
            if (line.find("WARNING") == std::string_view::npos)
                return true;
            // One of a kind (the line up to its first value) is kept with its count: a flood of one kind does not
            // hide the others.
            const std::string_view kind = line.substr(0, line.find('('));
            std::lock_guard lock(mWarningLock);
            const auto same = std::find_if(mWarnings.begin(), mWarnings.end(),
                                           [&](const Warning& kept) { return kept.line.starts_with(kind); });
            if (same != mWarnings.end())
                ++same->count;
            else if (mWarnings.size() < KEPT_WARNINGS)
                mWarnings.push_back({std::string(line), 1});
            return true;
        });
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
    // The first warning of each kind logged, one a line, with how often that kind came.
    std::string Warnings() const
    {
        std::lock_guard lock(mWarningLock);
        std::string text;
        for (const Warning& warning : mWarnings)
            text += std::to_string(warning.count) + " x " + warning.line + "\n";
        return text;
    }

private:
    static constexpr std::size_t KEPT_WARNINGS = 8;
    struct Warning
    {
        std::string line;
        std::uint64_t count;
    };

    std::filesystem::path mPrevious;
    LogSink mQuiet;
    ScrambleTable mTable{};
    mutable std::mutex mWarningLock;
    std::vector<Warning> mWarnings;
};

// The databases and the login server as they answer a start-up that goes through; any other request goes to
// `database` when there is one, else nowhere.
class cInstantStart : public cGameStartRequests
{
public:
    explicit cInstantStart(cGameProcess& game, std::unique_ptr<cGameStartRequests> database = nullptr)
        : mGame(game), mDatabase(std::move(database))
    {
    }
    bool Post(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t length,
              std::uint32_t flags) override
    {
        static constexpr std::uint32_t TABLES[] = {0x2015, 0x2016, 0x2017, 0x2018, 0x2019, 0x201A, 0x201B,
                                                   0x201C, 0x201D, 0x201E, 0x201F, 0x20B5, 0x20EE, 0x20F2};
        for (std::uint32_t bit = 0; bit < std::size(TABLES); ++bit)
            if (code == TABLES[bit])
            {
                mGame.StartUp().mTableLoaded |= 1u << bit;
                return true;
            }
        switch (code)
        {
        case 0x202B: mGame.StartUp().mStartStage |= START_DEFAULT_ITEMS; return true;
        case 0x2002: mGame.StartUp().mRunStage |= RUN_SHUTDOWN; return true;
        case 0x1001: mGame.StartUp().mRunStage |= RUN_SERVERDOWN; return true;
        default: return mDatabase == nullptr || mDatabase->Post(connection, code, record, length, flags);
        }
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
    std::unique_ptr<cGameStartRequests> mDatabase;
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

// What a measured run does with a database: nothing, or its players' periodic saves, sped up to one every
// SAVE_EVERY in turn, posted by the game thread through a game pool on the private database (scripts/db), each
// result's wait for the game thread kept (the results of the other requests the game thread posts to that pool too).
enum class BenchDatabase
{
    NONE,
    SAVES,
    // The players' own requests go to the game pool; no periodic saves.
    REQUESTS,
};

// A game process started at once on the sample content with room for `clients` connections; its game thread keeps
// each frame's work time while the measurement runs.
class cBenchGame
{
public:
    static constexpr auto SAVE_EVERY = std::chrono::milliseconds(10);

    explicit cBenchGame(std::uint32_t clients, BenchDatabase database = BenchDatabase::NONE)
        : mGame(std::make_unique<cGameProcess>(1, 1, "127.0.0.1"))
    {
        StartServer(clients, database);
        mCores.ServerStarted();
    }
    ~cBenchGame() { Stop(); }
    cBenchGame(const cBenchGame&) = delete;
    cBenchGame& operator=(const cBenchGame&) = delete;

    // Why the game process is not running; empty when it is.
    const std::string& StartError() const { return mStartError; }
    cGameProcess& Game() { return *mGame; }

private:
    void StartServer(std::uint32_t clients, BenchDatabase database)
    {
        std::unique_ptr<cGameStartRequests> requests;
        if (database != BenchDatabase::NONE)
        {
            const TestDbLogin login = ReadTestDbLogin();
            mGamePool.SetLogSink([](const char*) {});
            if (!mGamePool.Startup("NYRA_GAMEDB", login.user.c_str(), login.password.c_str(), 4, 32'768))
            {
                mStartError = "no database: run scripts/db start and eval \"$(scripts/db env)\"";
                return;
            }
            ConnectSQLPools(mGame.get(), nullptr, &mGamePool);
            requests = std::make_unique<cGameSQLRequests>(*mGame);
            mDatabase = true;
            mSaves = database == BenchDatabase::SAVES;
            mGame->SetResultWaitObserver([this](std::uint64_t ns) {
                std::lock_guard lock(mSampleLock);
                mResultWaits.push_back(ns / 1000.0);
            });
        }
        mGame->SetStartRequests(std::make_unique<cInstantStart>(*mGame, std::move(requests)));
        // The closing saves are not the measurement's: the end does not wait for answers that go nowhere.
        mGame->StartUp().mEndAnswerWaitMs = 0;
        mGame->SetMaxConnections(clients + 16);
        GameClock clock = SystemGameClock();
        // The game's own pointer: the game thread still sleeps while the process is being destroyed.
        clock.sleep = [this, game = mGame.get()](std::uint32_t ms) {
            if (mMeasuring)
            {
                const GameThreadTime now{
                    CpuSeconds(CLOCK_THREAD_CPUTIME_ID),
                    std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()};
                std::lock_guard lock(mSampleLock);
                if (mFrames.empty())
                    mGameThreadFirst = now;
                mGameThreadLast = now;
                mFrames.push_back(game->mLastElapsed);
                if (mFrameStartCpu > 0.0)
                    mFrameCpu.push_back(1000.0 * (now.cpu - mFrameStartCpu));
                if (mSample)
                    mSample();
            }
            game->WaitForTasks(ms);
            // The next frame begins when the wait ends; on the game thread alone.
            mFrameStartCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        };
        mGame->SetGameClock(clock);
        if (!mGame->Initialize("127.0.0.1", 0, 2, 16384))
            mStartError = "the game process did not start";
    }

public:
    // The server's connection `c` becomes a player in the world (see EnterBotPlayer), saved in turn while the
    // measurement runs. Under the game lock.
    cPlayer* EnterPlayer(PerSocketContext* c, std::uint32_t member, const char16_t* prefix, std::uint32_t number,
                         std::uint16_t map, const Vector2D& at);

    // What the game thread samples at the end of each measured frame besides its work time (set before Measure).
    void SampleEachFrame(std::function<void()> sample) { mSample = std::move(sample); }
    // Each measured frame's work time, ms.
    const std::vector<std::uint32_t>& Frames() const { return mFrames; }

    // Starts the measurement: the frames and the CPU from here on.
    void Measure()
    {
        getrusage(RUSAGE_SELF, &mBefore);
        mDriverBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        mMeasuring = true;
        if (mSaves)
            mSaver = std::thread([this] { SavePlayers(); });
    }
    // Ends it and stops the game process; the figures go to the benchmark's counters. The server's CPU is the
    // process's less the calling (driver's) thread's; the pool's workers count with the server.
    void Report(benchmark::State& state, double wallSeconds)
    {
        mMeasuring = false;
        if (mSaver.joinable())
            mSaver.join();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const double driver = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mDriverBefore;
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        const double process = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(mBefore.ru_utime) -
                               seconds(mBefore.ru_stime);
        std::uint32_t connected = 0, free = 0, total = 0;
        mGame->GetSocketContextCount(connected, free, total);
        Stop();
        std::lock_guard lock(mSampleLock);
        state.counters["frames"] = static_cast<double>(mFrames.size());
        state.counters["frame_work_median_ms"] = Percentile(mFrames, 0.5);
        state.counters["frame_work_p99_ms"] = Percentile(mFrames, 0.99);
        state.counters["frame_work_max_ms"] = Percentile(mFrames, 1.0);
        state.counters["server_cpu_percent"] = 100.0 * (process - driver) / wallSeconds;
        // The game thread's own share: unlike its frames' work, it does not count the time other threads took its
        // processor, and what it needs for the same load compares across runs on a machine whose speed drifts.
        if (const double wall = mGameThreadLast.wall - mGameThreadFirst.wall; wall > 0.0)
            state.counters["game_thread_cpu_percent"] = 100.0 * (mGameThreadLast.cpu - mGameThreadFirst.cpu) / wall;
        // Each frame's work in the game thread's own processor time: where it matches the frames' work, the frame is
        // as long as its work and not held up by other threads.
        state.counters["frame_cpu_median_ms"] = Percentile(mFrameCpu, 0.5);
        state.counters["frame_cpu_p99_ms"] = Percentile(mFrameCpu, 0.99);
        state.counters["frame_cpu_max_ms"] = Percentile(mFrameCpu, 1.0);
        if (mSaves)
            state.counters["saves_posted"] = static_cast<double>(mSavesPosted);
        if (mDatabase)
        {
            state.counters["results"] = static_cast<double>(mResultWaits.size());
            state.counters["result_wait_median_us"] = Percentile(mResultWaits, 0.5);
            state.counters["result_wait_p99_us"] = Percentile(mResultWaits, 0.99);
            state.counters["result_wait_max_us"] = Percentile(mResultWaits, 1.0);
        }
        state.counters["connected_at_end"] = connected;
        state.counters["server_cores"] = mCores.Count();
        double load[3] = {};
        getloadavg(load, 3);
        state.counters["load_avg_1min"] = load[0];
    }

private:
    // Each player in turn is saved as its periodic save does, posted from the game thread.
    void SavePlayers()
    {
        for (std::size_t next = 0; mMeasuring && !mSaved.empty(); next = (next + 1) % mSaved.size())
        {
            mGame->PostTask([this, character = mSaved[next]] {
                cPlayer* player = OBJECTMANAGER != nullptr ? OBJECTMANAGER->GetPlayer(character) : nullptr;
                if (player != nullptr && player->Save().CharacterUpdate(0, eUPDATE_PROCESS))
                    ++mSavesPosted;
            });
            std::this_thread::sleep_for(SAVE_EVERY);
        }
    }
    // The game process lets go of the pool on its game thread (its closing saves are not the measurement's and
    // go nowhere, as without a database), the saves still in the pool are answered to no one, then it ends.
    void Stop()
    {
        if (!mGame)
            return;
        if (mDatabase)
        {
            std::promise<void> released;
            if (mGame->PostTask([this, &released] {
                    mGame->SetSQLPools(nullptr, nullptr);
                    released.set_value();
                }))
                released.get_future().wait();
            else
                mGame->SetSQLPools(nullptr, nullptr);
            ConnectSQLPools(nullptr, nullptr, &mGamePool);
        }
        mGame.reset();
    }

    cServerCores mCores; // first: every server thread starts on the server's processors
    cSQLGame mGamePool;
    std::unique_ptr<cGameProcess> mGame;
    std::string mStartError;
    bool mDatabase = false;
    bool mSaves = false;
    std::thread mSaver;
    std::vector<std::uint32_t> mSaved;
    std::uint64_t mSavesPosted = 0; // on the game thread
    std::vector<double> mResultWaits; // microseconds
    std::mutex mSampleLock;
    std::vector<std::uint32_t> mFrames;
    // The game thread's processor time and the wall clock at the end of the first and the last measured frame, s.
    struct GameThreadTime
    {
        double cpu = 0.0;
        double wall = 0.0;
    };
    GameThreadTime mGameThreadFirst, mGameThreadLast;
    std::vector<double> mFrameCpu; // ms
    double mFrameStartCpu = 0.0;   // s, the game thread's only
    std::function<void()> mSample;
    std::atomic<bool> mMeasuring{false};
    rusage mBefore{};
    double mDriverBefore = 0.0;
};

// The server's connection `c` becomes the member `member` whose character, named `prefix` and `number`, stands in
// the world at `at` of `map`, as after a login (no database: it vanishes with the process). Under the game lock.
// A bot's character: the first class group and job the character screen offers.
inline constexpr std::uint8_t BOT_CLASS_GROUP = 0;
inline constexpr std::uint32_t BOT_JOB = 1000;

inline cPlayer* EnterBotPlayer(cGameProcess& game, PerSocketContext* c, std::uint32_t member, const char16_t* prefix,
                               std::uint32_t number, std::uint16_t map, const Vector2D& at)
{
    if (!game.SocketContextPool().RegisterKey(c, member))
        return nullptr;
    clientInfo& info = GetClientInfo(c);
    info.complete.member = info.complete.character = info.complete.gameIn = 1;
    info.memberIdx = member;
    info.characterIdx = member;
    // The benchmarks run no member database: the periodic login update would only warn, a line a bot each time.
    info.loginUpdateTick = std::numeric_limits<decltype(info.loginUpdateTick)>::max();
    const std::string digits = std::to_string(number);
    const std::u16string name = prefix + std::u16string(digits.begin(), digits.end());
    cPlayer* player = OBJECTMANAGER->AddPlayer(member, member, name.c_str(), 0, 0, "127.0.0.1");
    if (player == nullptr)
        return nullptr;
    player->SetConnectionHandle(c->socket);
    // A new character's status, as a character select loads it: the frame's regeneration works on its vitals, and
    // its walk on the move speed (a bot without one would stand still while its client walks).
    player->Character().SetLevel(1);
    player->Character().SetClass(BOT_CLASS_GROUP, 0);
    player->Experience().SetJob(BOT_JOB);
    player->States().SetJobStatusBase();
    player->Combat().CalcPlayerStatusAll();
    player->Vitals().SetHP(player->GetMaxHP());
    player->Vitals().SetMP(player->GetMaxMP());
    player->Character().SetLoginPosition(map, at.x, at.y);
    return GRIDMANAGER->AddPlayer(player) ? player : nullptr;
}

inline cPlayer* cBenchGame::EnterPlayer(PerSocketContext* c, std::uint32_t member, const char16_t* prefix,
                                        std::uint32_t number, std::uint16_t map, const Vector2D& at)
{
    cPlayer* player = EnterBotPlayer(*mGame, c, member, prefix, number, map, at);
    if (player != nullptr)
        mSaved.push_back(player->GetObjectId());
    return player;
}

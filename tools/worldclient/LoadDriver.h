#pragma once
// Load on the running programs: one thread a bot, each through login, hand-over and the character screen into
// the world, where it walks short legs and sits down and stands up (the requests whose answers are timed) until
// the run's time is up, then logs out. Bots start at a bounded rate, every wait is bounded, and the run ends by
// itself. Against a loopback login host the bots come from loopback addresses of their own, a bounded number from
// each, since the servers admit only so many connections from one address.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "tools/worldclient/PlayBot.h"

struct sLoadAccount
{
    std::string name;
    std::string password;
};

// The run's counts at one moment; the latencies are of the answers since the previous figures (all of them in the
// summary).
struct sLoadFigures
{
    std::uint32_t seconds = 0;
    std::uint32_t connected = 0; // handed over by the login server
    std::uint32_t inWorld = 0;   // now in the world
    std::uint32_t entered = 0;   // ever entered the world
    std::uint32_t created = 0;   // characters made on the way
    std::uint32_t loggedOut = 0;
    std::uint64_t moves = 0;
    std::uint64_t requests = 0;
    std::uint64_t refusals = 0;  // refused steps, requests and moves
    std::uint32_t failed = 0;    // bots that stopped on a failure
    std::uint32_t p50Us = 0;
    std::uint32_t p99Us = 0;
};

class cLoadDriver
{
public:
    static constexpr std::uint32_t MAX_BOTS = 1'000;
    static constexpr std::uint32_t MAX_SECONDS = 3'600;
    // Half the servers' default admission from one address.
    static constexpr std::uint32_t DEFAULT_PER_ADDRESS = 250;

    // The accounts' bots against the target for `duration` in the world, starting `perSecond` of them a second,
    // `perAddress` of them from each loopback source address.
    cLoadDriver(const sPlayTarget& target, std::vector<sLoadAccount> accounts, std::chrono::seconds duration,
                std::uint32_t perSecond, std::uint32_t perAddress = DEFAULT_PER_ADDRESS);

    // Runs every bot to its end; `progress` gets the figures each second; the summary's figures are returned.
    sLoadFigures Run(const std::function<void(const sLoadFigures&)>& progress);
    // The first failures' reasons (at most a few), for the summary.
    std::vector<std::string> Failures();

private:
    void RunBot(std::size_t i, std::chrono::steady_clock::time_point until);
    void Failed(const cPlayBot& bot, const std::string& account);
    void Answered(std::uint32_t us);
    sLoadFigures Figures(bool sinceLast);

    const sPlayTarget& mTarget;
    std::vector<sLoadAccount> mAccounts;
    const std::chrono::seconds mDuration;
    const std::uint32_t mPerSecond;
    const std::uint32_t mPerAddress;
    std::chrono::steady_clock::time_point mStart;

    std::atomic<std::uint32_t> mConnected{0};
    std::atomic<std::uint32_t> mInWorld{0};
    std::atomic<std::uint32_t> mEntered{0};
    std::atomic<std::uint32_t> mCreated{0};
    std::atomic<std::uint32_t> mLoggedOut{0};
    std::atomic<std::uint64_t> mMoves{0};
    std::atomic<std::uint64_t> mRequests{0};
    std::atomic<std::uint64_t> mRefusals{0};
    std::atomic<std::uint32_t> mFailed{0};
    std::mutex mLock; // the latencies and the failures' reasons
    std::vector<std::uint32_t> mLatencies;
    std::size_t mReported = 0; // latencies before this one went into earlier figures
    std::vector<std::string> mFailures;
};

// The accounts of "NAME PASSWORD" lines (empty lines and extra words ignored).
std::vector<sLoadAccount> ParseLoadAccounts(std::istream& lines);

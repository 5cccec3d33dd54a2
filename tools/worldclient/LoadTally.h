#pragma once
// The counts of a load run, kept by its bots on any thread and read each second.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

class cLoadTally
{
public:
    std::atomic<std::uint32_t> connected{0};
    std::atomic<std::uint32_t> inWorld{0};
    std::atomic<std::uint32_t> entered{0};
    std::atomic<std::uint32_t> created{0};
    std::atomic<std::uint32_t> loggedOut{0};
    std::atomic<std::uint64_t> moves{0};
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> refusals{0};
    std::atomic<std::uint32_t> failed{0};
    std::atomic<std::uint32_t> finished{0}; // bots at their end, whichever

    // A request answered after `us` microseconds.
    void Answered(std::uint32_t us);
    // A bot stopped on a failure (with the refusal's code, 0 when no answer came).
    void Failed(const std::string& account, const std::string& why, std::uint32_t refusal);
    // The counts now, `seconds` into the run; the latencies since the previous call with `sinceLast`, else all.
    sLoadFigures Figures(std::uint32_t seconds, bool sinceLast);
    // The first failures' reasons (at most a few), for the summary.
    std::vector<std::string> Failures();

private:
    static constexpr std::size_t MAX_FAILURES_KEPT = 5;

    std::mutex mLock; // the latencies and the failures' reasons
    std::vector<std::uint32_t> mLatencies;
    std::size_t mReported = 0; // latencies before this one went into earlier figures
    std::vector<std::string> mFailures;
};

#pragma once
// Where a load benchmark's server runs: on processors of its own with the driver on the others, or on all of them
// beside the driver, as NYRA_BENCH_SERVER_CORES says.
#include <sched.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// The server's share of `available` processors by the setting's text (none or empty: 2; "all" or "0": no split;
// else a count): the count when it leaves the driver at least one, 0 when the server shares them all with the
// driver; nothing for a text that is none of these.
inline std::optional<int> ServerCpuShare(const char* setting, int available)
{
    int count = 2;
    if (setting != nullptr && std::strcmp(setting, "all") == 0)
        return 0;
    if (setting != nullptr && *setting != '\0')
    {
        const char* end = setting + std::strlen(setting);
        const auto [last, error] = std::from_chars(setting, end, count);
        if (error != std::errc{} || last != end || count < 0)
            return std::nullopt;
    }
    return count < available ? count : 0;
}

// Splits the processors this process may use by NYRA_BENCH_SERVER_CORES: the server's threads on the first ones and
// the driver (the calling thread) on the rest. The threads a game process starts inherit the mask of the thread that
// starts it, so the split is made before the server starts and the driver moves once it has. A setting that is no
// count ends the benchmark.
class cServerCores
{
public:
    cServerCores()
    {
        CPU_ZERO(&mAll);
        if (sched_getaffinity(0, sizeof(mAll), &mAll) != 0)
            return;
        const char* setting = std::getenv("NYRA_BENCH_SERVER_CORES");
        const std::optional<int> share = ServerCpuShare(setting, CPU_COUNT(&mAll));
        if (!share)
        {
            std::fprintf(stderr, "NYRA_BENCH_SERVER_CORES=\"%s\": a count of processors, all or 0\n", setting);
            std::exit(2);
        }
        if (*share == 0)
            return;
        CPU_ZERO(&mServer);
        CPU_ZERO(&mDriver);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &mAll))
                CPU_SET(cpu, taken++ < *share ? &mServer : &mDriver);
        mSplit = sched_setaffinity(0, sizeof(mServer), &mServer) == 0;
    }
    // Once the server's threads have started: the driver moves to its own processors.
    void ServerStarted() const
    {
        if (mSplit)
            sched_setaffinity(0, sizeof(mDriver), &mDriver);
    }
    ~cServerCores()
    {
        if (mSplit)
            sched_setaffinity(0, sizeof(mAll), &mAll);
    }
    cServerCores(const cServerCores&) = delete;
    cServerCores& operator=(const cServerCores&) = delete;
    // The processors the server's threads may run on: its own, or all of them when it shares them with the driver.
    int Count() const { return CPU_COUNT(mSplit ? &mServer : &mAll); }

private:
    cpu_set_t mAll{};
    cpu_set_t mServer{};
    cpu_set_t mDriver{};
    bool mSplit = false;
};

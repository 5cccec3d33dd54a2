/*
 * Runs the bots of a load test to their end on a few threads and returns the summed counts. Run
 * builds the loops, then the targets, then the bots, and starts the threads only once every bot is
 * on its loop. From then on the bots write to the shared tally while the calling thread reads it
 * once a second, until the finished count reaches the number of bots.
 */
#include "tools/worldclient/LoadDriver.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <sstream>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto TICK = std::chrono::seconds(1);

// Source address k of the bots: 127.77.x.y with x and y from 1, away from the usual 127.0.0.1 and the zeros.
std::string LoopbackSource(std::size_t k)
{
    return "127.77." + std::to_string(1 + k / 250) + "." + std::to_string(1 + k % 250);
}
} // namespace

cLoadDriver::cLoadDriver(const sPlayTarget& target, std::vector<sLoadAccount> accounts, std::chrono::seconds duration,
                         std::uint32_t perSecond, std::uint32_t perAddress)
    : mTarget(target), mAccounts(std::move(accounts)), mDuration(duration), mPerSecond(std::max(perSecond, 1u)),
      mPerAddress(std::max(perAddress, 1u))
{
}

sLoadFigures cLoadDriver::Run(const std::function<void(const sLoadFigures&)>& progress)
{
    const auto start = Clock::now();
    const std::size_t count = std::min<std::size_t>(mAccounts.size(), MAX_BOTS);
    const auto duration = std::min(mDuration, std::chrono::seconds(MAX_SECONDS));
    const std::size_t loopCount = std::clamp<std::size_t>(count, 1, MAX_LOOPS);
    std::vector<std::unique_ptr<cBotLoop>> loops;
    for (std::size_t i = 0; i < loopCount; ++i)
        loops.push_back(std::make_unique<cBotLoop>());
    // Each bot's own target: the source address it keeps for all its connections.
    std::vector<sPlayTarget> targets(count, mTarget);
    // The bots keep references to their target and account, so neither vector may grow once the
    // first bot is made. Declared after the loops and targets, the bots are also destroyed before
    // them.
    std::vector<std::unique_ptr<cLoadBot>> bots;
    bots.reserve(count);
    // With 50 bots a second and 250 an address, bot 260 starts 5 seconds in, from 127.77.1.2.
    for (std::size_t i = 0; i < count; ++i)
    {
        if (targets[i].source.empty() && targets[i].loginHost.starts_with("127."))
            targets[i].source = LoopbackSource(i / mPerAddress);
        // This second's share of the bots starts at its beginning.
        const auto at = start + TICK * std::int64_t(i / mPerSecond);
        cBotLoop& loop = *loops[i % loopCount];
        bots.push_back(std::make_unique<cLoadBot>(loop, targets[i], mAccounts[i], mTally, at, duration));
        loop.Add(*bots.back());
    }
    std::vector<std::thread> threads;
    for (auto& loop : loops)
        threads.emplace_back([&loop] { loop->Run(); });
    const auto seconds = [start] {
        return std::uint32_t(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
    };
    // Reports once each second is over, until every bot has ended.
    auto next = start;
    do
    {
        // Stepping from the start time rather than from now keeps a slow `progress` from shifting
        // later reports.
        next += TICK;
        std::this_thread::sleep_until(next);
        progress(mTally.Figures(seconds(), true));
    } while (mTally.finished < count);
    for (std::thread& thread : threads)
        thread.join();
    return mTally.Figures(seconds(), false);
}

std::vector<sLoadAccount> ParseLoadAccounts(std::istream& lines)
{
    std::vector<sLoadAccount> accounts;
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        sLoadAccount account;
        if (words >> account.name >> account.password)
            accounts.push_back(std::move(account));
    }
    return accounts;
}

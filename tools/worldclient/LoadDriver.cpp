#include "tools/worldclient/LoadDriver.h"

#include <algorithm>
#include <istream>
#include <sstream>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Each bot walks there and back along a short line, one leg a turn.
const std::vector<Vector2D> kLegs[] = {{{150.0f, 0.0f}}, {{0.0f, 0.0f}}};
constexpr std::size_t MAX_FAILURES_KEPT = 5;
constexpr auto TICK = std::chrono::seconds(1);
constexpr auto KEEP_ALIVE_EVERY = std::chrono::seconds(30);

// Source address k of the bots: 127.77.x.y with x and y from 1, away from the usual 127.0.0.1 and the zeros.
std::string LoopbackSource(std::size_t k)
{
    return "127.77." + std::to_string(1 + k / 250) + "." + std::to_string(1 + k % 250);
}

std::uint32_t Percentile(std::vector<std::uint32_t> values, std::size_t percent)
{
    if (values.empty())
        return 0;
    const std::size_t at = std::min(values.size() - 1, values.size() * percent / 100);
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}
} // namespace

cLoadDriver::cLoadDriver(const sPlayTarget& target, std::vector<sLoadAccount> accounts, std::chrono::seconds duration,
                         std::uint32_t perSecond, std::uint32_t perAddress)
    : mTarget(target), mAccounts(std::move(accounts)), mDuration(duration), mPerSecond(std::max(perSecond, 1u)),
      mPerAddress(std::max(perAddress, 1u))
{
}

void cLoadDriver::Failed(const cPlayBot& bot, const std::string& account)
{
    ++mFailed;
    if (bot.Refusal() != 0)
        ++mRefusals;
    std::lock_guard guard(mLock);
    if (mFailures.size() < MAX_FAILURES_KEPT)
        mFailures.push_back(account + ": " + bot.Error() + (bot.Refusal() ? " (code " + std::to_string(bot.Refusal()) + ")" : ""));
}

void cLoadDriver::Answered(std::uint32_t us)
{
    ++mRequests;
    std::lock_guard guard(mLock);
    mLatencies.push_back(us);
}

void cLoadDriver::RunBot(std::size_t i, Clock::time_point until)
{
    const sLoadAccount& account = mAccounts[i];
    sPlayTarget target = mTarget;
    if (target.source.empty() && target.loginHost.starts_with("127."))
        target.source = LoopbackSource(i / mPerAddress);
    cPlayBot bot(target, account.name, account.password);
    if (!bot.LogIn())
        return Failed(bot, account.name);
    ++mConnected;
    if (!bot.EnterWorld())
        return Failed(bot, account.name);
    ++mEntered;
    ++mInWorld;
    if (bot.Created())
        ++mCreated;
    auto keepAlive = Clock::now();
    for (std::size_t turn = 0; Clock::now() < until; ++turn)
    {
        ++mMoves;
        const bool walked = bot.Walk(kLegs[turn % 2]);
        // A refused move (the server put the character back: the next leg starts from there) or a lost connection,
        // which the keep-alive tells; it is due anyway well within the server's deadline.
        if (!walked)
            ++mRefusals;
        if (!walked || Clock::now() - keepAlive > KEEP_ALIVE_EVERY)
        {
            if (!bot.KeepAlive())
            {
                --mInWorld;
                return Failed(bot, account.name);
            }
            keepAlive = Clock::now();
        }
        for (const bool sit : {true, false})
        {
            if (const auto us = bot.Posture(sit))
                Answered(*us);
            else
            {
                ++mRequests;
                ++mRefusals;
            }
        }
        bot.Walker()->Pump(200);
    }
    --mInWorld;
    if (!bot.LogOut())
        return Failed(bot, account.name);
    ++mLoggedOut;
}

sLoadFigures cLoadDriver::Figures(bool sinceLast)
{
    sLoadFigures figures;
    figures.seconds = std::uint32_t(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - mStart).count());
    figures.connected = mConnected;
    figures.inWorld = mInWorld;
    figures.entered = mEntered;
    figures.created = mCreated;
    figures.loggedOut = mLoggedOut;
    figures.moves = mMoves;
    figures.requests = mRequests;
    figures.refusals = mRefusals;
    figures.failed = mFailed;
    std::lock_guard guard(mLock);
    const std::vector<std::uint32_t> window(mLatencies.begin() + std::ptrdiff_t(sinceLast ? mReported : 0),
                                            mLatencies.end());
    mReported = mLatencies.size();
    figures.p50Us = Percentile(window, 50);
    figures.p99Us = Percentile(window, 99);
    return figures;
}

sLoadFigures cLoadDriver::Run(const std::function<void(const sLoadFigures&)>& progress)
{
    mStart = Clock::now();
    const std::size_t count = std::min<std::size_t>(mAccounts.size(), MAX_BOTS);
    const auto duration = std::min(mDuration, std::chrono::seconds(MAX_SECONDS));
    std::atomic<std::size_t> done{0};
    std::vector<std::thread> bots;
    bots.reserve(count);
    auto next = mStart + TICK;
    for (std::size_t i = 0; i < count || done < count;)
    {
        // Starts this second's share of the bots, then reports once the second is over.
        for (std::uint32_t n = 0; n < mPerSecond && i < count; ++n, ++i)
        {
            const auto until = Clock::now() + duration;
            bots.emplace_back([this, &done, i, until] {
                RunBot(i, until);
                ++done;
            });
        }
        std::this_thread::sleep_until(next);
        next += TICK;
        progress(Figures(true));
    }
    for (std::thread& bot : bots)
        bot.join();
    return Figures(false);
}

std::vector<std::string> cLoadDriver::Failures()
{
    std::lock_guard guard(mLock);
    return mFailures;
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

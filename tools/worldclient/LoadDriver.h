#pragma once
// Load on the running programs: the bots (LoadBot.h) run on a few event loops, each loop a thread that owns a share
// of them, so that a thousand bots take a few threads rather than a thousand. Bots start at a bounded rate, every
// wait is bounded, and the run ends by itself. Against a loopback login host the bots come from loopback addresses
// of their own, a bounded number from each, since the servers admit only so many connections from one address.
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/worldclient/LoadBot.h"
#include "tools/worldclient/LoadTally.h"
#include "tools/worldclient/PlayBot.h"

class cLoadDriver
{
public:
    static constexpr std::uint32_t MAX_BOTS = 1'000;
    static constexpr std::uint32_t MAX_SECONDS = 3'600;
    // Half the servers' default admission from one address.
    static constexpr std::uint32_t DEFAULT_PER_ADDRESS = 250;
    // The event loops (threads) that share the bots.
    static constexpr std::uint32_t MAX_LOOPS = 4;

    // The accounts' bots against the target for `duration` in the world, starting `perSecond` of them a second,
    // `perAddress` of them from each loopback source address.
    cLoadDriver(const sPlayTarget& target, std::vector<sLoadAccount> accounts, std::chrono::seconds duration,
                std::uint32_t perSecond, std::uint32_t perAddress = DEFAULT_PER_ADDRESS);

    // Runs every bot to its end; `progress` gets the figures each second; the summary's figures are returned.
    sLoadFigures Run(const std::function<void(const sLoadFigures&)>& progress);
    // The first failures' reasons (at most a few), for the summary.
    std::vector<std::string> Failures() { return mTally.Failures(); }

private:
    const sPlayTarget& mTarget;
    std::vector<sLoadAccount> mAccounts;
    const std::chrono::seconds mDuration;
    const std::uint32_t mPerSecond;
    const std::uint32_t mPerAddress;
    cLoadTally mTally;
};

// The accounts of "NAME PASSWORD" lines (empty lines and extra words ignored).
std::vector<sLoadAccount> ParseLoadAccounts(std::istream& lines);

/*
 * Works out guild experience, level steps and finance shares from its arguments alone, without
 * touching a guild. GrowGuild takes the gains computed here, and the caller stores the results.
 */
#include "GameSrv/social/GuildGrowth.h"

#include <algorithm>
#include <cmath>

#include "GameSrv/data/GuildScript.h"

namespace
{
constexpr std::uint64_t FINANCE_CAP = 3000000000ull;

// The negated test also catches NaN, which must not reach the cast.
std::uint32_t AtLeastOne(double value)
{
    if (!(value >= 1.0))
        return 1;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}
} // namespace

std::uint32_t GuildExpGain(std::uint32_t memberExp, std::uint32_t bonusFactor, float partyFactor, float divisor)
{
    const double exp = memberExp;
    // With 1000 experience, factor 10 and party factor 0.5 the bonus is 50; a divisor of 4 then
    // gives 262.
    const double bonus = std::trunc(exp * (static_cast<double>(bonusFactor) * partyFactor) / 100.0);
    return divisor == 0.0f ? 1 : AtLeastOne(std::trunc((exp + bonus) / divisor));
}

std::uint32_t GuildDayCheckGain(std::uint32_t dayExp, float divisor, float multiplier)
{
    return divisor == 0.0f ? 1 : AtLeastOne(static_cast<double>(dayExp) / divisor * multiplier);
}

GuildGrowthStep GrowGuild(std::int8_t level, std::uint32_t exp, std::uint32_t gain, const GuildLevelTable& table)
{
    std::uint64_t total = static_cast<std::uint64_t>(exp) + gain;
    GuildGrowthStep step{};
    const GuildManageRecord* current = table(level);
    // With 80 experience, a gain of 250 and thresholds 100, 150 and 200, 330 falls to 230, then
    // 80: two levels gained.
    while (current && total >= current->mPoints)
    {
        // A level without a record is never reached: the experience waits at the table's last level.
        const GuildManageRecord* next = table(static_cast<std::int8_t>(level + step.levels + 1));
        if (!next)
        {
            step.pastTable = true;
            break;
        }
        total -= current->mPoints;
        ++step.levels;
        current = next;
    }
    step.exp = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, 0xFFFFFFFFu));
    return step;
}

std::uint32_t GuildFinanceShare(std::uint32_t finance, std::uint32_t money, float rate)
{
    const double share = std::trunc(static_cast<double>(money) * rate / 100.0);
    // Avoids an unsigned wrap above the cap. At finance 2,999,999,950 a share of 100 is cut to 50.
    const std::uint64_t room = finance >= FINANCE_CAP ? 0 : FINANCE_CAP - finance;
    if (!(share > 0.0))
        return 0;
    return static_cast<std::uint32_t>(std::min<double>(share, static_cast<double>(room)));
}

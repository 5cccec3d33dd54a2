// The combat rolls' random source.
#include "GameSrv/world/combat/CombatRandom.h"

double cCombatRandom::NextFraction()
{
    // 32 bits over 2^32: strictly below 1.
    return static_cast<double>(mEngine()) / 4294967296.0;
}

std::uint32_t cCombatRandom::Percent()
{
    // A fraction of 0 gives 1, 0.345 gives 35, and the largest fraction stays below 101, so
    // truncation ends at 100.
    return static_cast<std::uint32_t>(NextFraction() * 100.0 + 1.0);
}

std::uint32_t cCombatRandom::Next15()
{
    return mEngine() & 0x7FFFu;
}

std::int32_t cCombatRandom::Between(std::int32_t min, std::int32_t max)
{
    if (min >= max)
        return min;
    // Taken in 64 bits, since max - min can exceed 32 bits. Between(10, 14) has a span of 5; a
    // draw of 32,767 leaves 2 and returns 12.
    const std::int64_t span = static_cast<std::int64_t>(max) - min + 1;
    return static_cast<std::int32_t>(min + static_cast<std::int64_t>(Next15()) % span);
}

cCombatRandom& CombatRandom()
{
    static cCombatRandom source{std::random_device{}()};
    return source;
}

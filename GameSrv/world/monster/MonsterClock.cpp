#include "GameSrv/world/monster/MonsterClock.h"

#include <cstdlib>
#include <utility>

#include "GameSrv/services/WorldServices.h"

namespace
{
// Used under the game lock only.
std::function<std::uint64_t()> gClock;
std::function<int()> gRandom;
} // namespace

std::uint64_t MonsterNow()
{
    if (gClock)
        return gClock();
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetClock() : 0;
}

int MonsterRand()
{
    return gRandom ? gRandom() : std::rand();
}

std::function<std::uint64_t()> SetMonsterClock(std::function<std::uint64_t()> clock)
{
    std::swap(gClock, clock);
    return clock;
}

std::function<int()> SetMonsterRandom(std::function<int()> random)
{
    std::swap(gRandom, random);
    return random;
}

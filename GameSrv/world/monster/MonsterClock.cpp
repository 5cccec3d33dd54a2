#include "GameSrv/world/monster/MonsterClock.h"

#include <atomic>
#include <cstdlib>
#include <utility>

#include "GameSrv/services/WorldServices.h"

namespace
{
// Used under the game lock only.
std::function<std::uint64_t()> gClock;
std::function<int()> gRandom;

thread_local cMonsterRandom* tStream = nullptr;

// Fixed until the server draws its own at start, as the C library's generator is until it is seeded.
std::atomic<std::uint64_t> gServerSeed{1};

constexpr std::uint64_t GOLDEN_GAMMA = 0x9E3779B97F4A7C15ull;

// splitmix64's output function: spreads neighbouring values over all 64 bits.
std::uint64_t Mix(std::uint64_t value)
{
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}
} // namespace

void cMonsterRandom::Seed(std::uint32_t monsterId)
{
    mState = Mix(gServerSeed.load(std::memory_order_relaxed) ^ Mix(monsterId + GOLDEN_GAMMA));
}

int cMonsterRandom::Next()
{
    mState += GOLDEN_GAMMA;
    return static_cast<int>(Mix(mState) >> 49);
}

cMonsterDraws::cMonsterDraws(cMonsterRandom& stream) : mPrevious(std::exchange(tStream, &stream)) {}

cMonsterDraws::~cMonsterDraws()
{
    tStream = mPrevious;
}

std::uint64_t MonsterNow()
{
    if (gClock)
        return gClock();
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetClock() : 0;
}

int MonsterRand()
{
    if (gRandom)
        return gRandom();
    return tStream != nullptr ? tStream->Next() : std::rand();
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

void SetMonsterSeed(std::uint64_t seed)
{
    gServerSeed.store(seed, std::memory_order_relaxed);
}

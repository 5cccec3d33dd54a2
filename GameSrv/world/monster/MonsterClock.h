#pragma once
// The time and chance sources of the monsters: the 64-bit game clock (ms) and each monster's own stream of chance
// (0 to 32767). Tests put their own in place of either.
#include <cstdint>
#include <functional>

// A monster's stream, seeded from the server's seed and the monster's id: what a monster draws depends neither on
// how many others drew before it nor on the thread that runs its frame.
class cMonsterRandom
{
public:
    void Seed(std::uint32_t monsterId);
    // 0 to 32767.
    int Next();

private:
    std::uint64_t mState = 0;
};

// While it lives, MonsterRand on this thread draws from the stream; the stream before it is restored after.
class cMonsterDraws
{
public:
    explicit cMonsterDraws(cMonsterRandom& stream);
    ~cMonsterDraws();
    cMonsterDraws(const cMonsterDraws&) = delete;
    cMonsterDraws& operator=(const cMonsterDraws&) = delete;

private:
    cMonsterRandom* mPrevious;
};

std::uint64_t MonsterNow();
// The test's generator when one is set, else the stream of the monster whose draws are open on this thread, else
// the C library's generator.
int MonsterRand();
// An empty function restores the default; each answers the one it replaced.
std::function<std::uint64_t()> SetMonsterClock(std::function<std::uint64_t()> clock);
std::function<int()> SetMonsterRandom(std::function<int()> random);
// The server's seed of the monsters' streams (1 until the game process draws one at its start); streams seeded
// later use it.
void SetMonsterSeed(std::uint64_t seed);

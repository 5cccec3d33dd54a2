#pragma once
// The time and chance sources of the monsters: the 64-bit game clock (ms) and the C library's generator
// (0 to 32767). Tests put their own in place of either.
#include <cstdint>
#include <functional>

std::uint64_t MonsterNow();
int MonsterRand();
// An empty function restores the default; each answers the one it replaced.
std::function<std::uint64_t()> SetMonsterClock(std::function<std::uint64_t()> clock);
std::function<int()> SetMonsterRandom(std::function<int()> random);

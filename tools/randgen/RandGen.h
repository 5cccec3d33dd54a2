#pragma once
// The world server's two random-table files, produced reproducibly: the same seed always gives the same bytes.
// Layout: u16 magic 0x5452, u32 count, count little-endian IEEE-754 doubles in [0, 1).
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t RAND_MILLION_COUNT = 1000000;
inline constexpr std::uint32_t RAND_HUNDRED_COUNT = 100;
inline constexpr std::uint64_t RAND_DEFAULT_SEED = 0x4E5952415441424CULL;

// `count` uniform fractions from a 64-bit Mersenne Twister seeded with `seed` (53 random bits each).
std::vector<double> MakeFractions(std::uint32_t count, std::uint64_t seed);
// The hundredths 0.00 to 0.99, each once, in an order shuffled by `seed`: every run of 100 percent rolls covers
// each percent exactly once.
std::vector<double> MakeHundredths(std::uint64_t seed);
// The file bytes of a table.
std::vector<unsigned char> EncodeTable(const std::vector<double>& values);
// Writes through a temporary file renamed into place, so a reader never sees half a table; false on failure.
bool WriteTable(const std::string& path, const std::vector<double>& values);

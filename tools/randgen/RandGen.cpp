/*
 * Makes the tables in memory from a seeded engine, then encodes them byte by byte, so that neither
 * the library nor the host's byte order changes the result.
 */
#include "tools/randgen/RandGen.h"

#include <cstring>
#include <random>

#include "common/ReplaceFile.h"

std::vector<double> MakeFractions(std::uint32_t count, std::uint64_t seed)
{
    std::mt19937_64 generator(seed);
    std::vector<double> values(count);
    for (double& value : values)
        value = static_cast<double>(generator() >> 11) * 0x1.0p-53;
    return values;
}

std::vector<double> MakeHundredths(std::uint64_t seed)
{
    std::vector<double> values(RAND_HUNDRED_COUNT);
    for (std::uint32_t i = 0; i < RAND_HUNDRED_COUNT; ++i)
        values[i] = i / 100.0;
    // Fisher-Yates with the engine's raw output (the library's distributions differ between implementations).
    std::mt19937_64 generator(seed);
    // The modulus i + 1 lets a value stay in its place; at i = 99 the index is 0 to 99.
    for (std::uint32_t i = RAND_HUNDRED_COUNT - 1; i > 0; --i)
        std::swap(values[i], values[generator() % (i + 1)]);
    return values;
}

std::vector<unsigned char> EncodeTable(const std::vector<double>& values)
{
    std::vector<unsigned char> bytes(6 + 8 * values.size());
    std::uint32_t count = static_cast<std::uint32_t>(values.size());
    // Read as a little-endian u16, these two bytes are 0x5452.
    bytes[0] = 'R';
    bytes[1] = 'T';
    for (int i = 0; i < 4; ++i)
        bytes[2 + i] = static_cast<unsigned char>(count >> (8 * i));
    for (std::size_t n = 0; n < values.size(); ++n)
    {
        std::uint64_t bits;
        // Copies the bit pattern unchanged; the shifts then put the lowest byte first.
        std::memcpy(&bits, &values[n], sizeof(bits));
        for (int i = 0; i < 8; ++i)
            bytes[6 + 8 * n + i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    return bytes;
}

bool WriteTable(const std::string& path, const std::vector<double>& values)
{
    return ReplaceFile(path, EncodeTable(values));
}

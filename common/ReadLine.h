#pragma once
// The line cutting shared by the file readers: `next` yields the next byte (0..255) or -1 at the end.
#include <cstdint>

template <class Unit, class NextByte>
std::uint32_t ReadLineInto(Unit* buffer, std::uint32_t capacity, NextByte next)
{
    if (capacity == 0)
        return 0;
    std::uint32_t count = 0;
    while (count + 1 < capacity)
    {
        const int c = next();
        if (c < 0 || c == '\n')
            break;
        // Bytes widen as signed 8-bit values, the way the wide readers have always stored them.
        buffer[count++] = static_cast<Unit>(static_cast<signed char>(c));
    }
    buffer[count] = 0;
    return count;
}

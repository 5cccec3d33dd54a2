#pragma once
// A protocol category's numbers are one list of X(NAME, number) rows. NYRA_PROTOCOL_ENUM makes the category's enum
// from the list and stops the build when two of its rows share a number, so that two features never take one
// protocol of a category by accident.
#include <cstdint>
#include <initializer_list>

// True when no number of the list repeats (numbers outside 0 to 255 do not fit a protocol byte).
consteval bool ProtocolNumbersDistinct(std::initializer_list<int> numbers)
{
    bool taken[256] = {};
    for (const int number : numbers)
    {
        if (number < 0 || number > 255 || taken[number])
            return false;
        taken[number] = true;
    }
    return true;
}

#define NYRA_PROTOCOL_ENUMERATOR(name, number) name = number,
#define NYRA_PROTOCOL_NUMBER(name, number) number,
#define NYRA_PROTOCOL_ENUM(Enum, LIST)                                                                                 \
    enum Enum : std::uint8_t                                                                                           \
    {                                                                                                                  \
        LIST(NYRA_PROTOCOL_ENUMERATOR)                                                                                 \
    };                                                                                                                 \
    static_assert(ProtocolNumbersDistinct({LIST(NYRA_PROTOCOL_NUMBER)}), #LIST ": two rows share a number")

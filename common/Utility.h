#pragma once
// Small helpers shared across the game code.
#include <cstdlib>
#include <string>
#include <vector>

// printf-style into the string, cut at 1,022 characters.
std::string& FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One element picked with the C runtime's generator (rand() mod count); a default value (null for pointers) for
// an empty list.
template <class T>
T PickRandom(const std::vector<T>& list)
{
    if (list.empty())
        return T{};
    return list[static_cast<std::size_t>(std::rand()) % list.size()];
}

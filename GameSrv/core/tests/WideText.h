#pragma once
// The text of a wide slot of a packed record, up to its first zero; read bytewise, since the slot may lie unaligned.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

template <std::size_t N>
std::u16string WideText(const char16_t (&slot)[N])
{
    char16_t units[N];
    std::memcpy(units, static_cast<const void*>(slot), sizeof(units));
    return std::u16string(units, std::find(units, units + N, u'\0'));
}

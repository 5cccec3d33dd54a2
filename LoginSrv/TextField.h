#pragma once
// Fixed text fields of records and frames: a copy is cut to leave room for the NUL and zero-filled behind it, so
// no field is ever left unterminated and no stale byte survives.
#include <cstddef>
#include <cstring>
#include <string_view>

template <std::size_t N> void SetText(char (&field)[N], std::string_view text)
{
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, N - length);
}

// The text of a received field: up to its first NUL, never past its end.
template <std::size_t N> std::string_view TextOf(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

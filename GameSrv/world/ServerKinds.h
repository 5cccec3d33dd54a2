#pragma once
// The kinds of world server (its configured server type) that the world's and the skills' code tell apart, each
// named once here.
#include <cstdint>

inline constexpr std::uint32_t SERVER_KIND_FIELD = 0;
inline constexpr std::uint32_t SERVER_KIND_THEME = 2;
inline constexpr std::uint32_t SERVER_KIND_WAVE = 4;

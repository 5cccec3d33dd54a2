#pragma once
// The twenty condition counters that a player's or a monster's status hands to its conditions, and how the
// condition status-plus kinds (551 to 585) count in them.
#include <cstdint>

inline constexpr unsigned CONDITION_COUNTERS = 20;

// One condition status-plus into the counters (+1 per occurrence, or +value); kinds that count nothing are ignored.
void AddConditionCounter(std::int32_t (&counters)[CONDITION_COUNTERS], std::uint32_t kind, float value);

/*
 * Turns a condition kind and its value into additions on the caller's counter array, by way of a
 * fixed table.
 */
#include "GameSrv/world/ConditionCounters.h"

void AddConditionCounter(std::int32_t (&counters)[CONDITION_COUNTERS], std::uint32_t kind, float value)
{
    // The counter each kind counts in: +1 per occurrence, or +v (the value truncated).
    struct Counter
    {
        std::uint32_t kind;
        std::size_t counter;
        bool byValue;
    };
    static constexpr Counter COUNTERS[] = {
        {551, 0, false},  {552, 1, false},  {552, 2, false},  {568, 1, false},  {569, 2, false},  {554, 3, false},
        {555, 4, false},  {564, 5, true},   {565, 6, true},   {562, 7, true},   {563, 8, true},   {556, 9, false},
        {557, 10, false}, {558, 11, true},  {559, 12, true},  {560, 13, true},  {561, 14, true},  {579, 15, true},
        {580, 16, false}, {581, 17, false}, {583, 18, false}, {582, 19, true},
    };
    // The scan goes through the whole table because a kind may have several rows: 552 adds 1 to
    // both counter 1 and counter 2. Kind 564 with 2.9 adds 2 to counter 5.
    for (const Counter& counter : COUNTERS)
        if (counter.kind == kind)
            counters[counter.counter] += counter.byValue ? static_cast<std::int32_t>(value) : 1;
}

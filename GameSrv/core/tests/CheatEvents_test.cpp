// The check a new timed event passes: events of the same influence group that have not ended may neither cover
// its start or end nor lie within it; bounds count.
#include <gtest/gtest.h>

#include "GameSrv/core/requests/CheatEvents.h"

namespace
{
constexpr std::uint64_t EVENT_NOW = 1'000'000;
// Influences 1 and 2 share group 7; 3 is in group 8; 4 is unknown.
std::optional<std::uint32_t> Group(std::uint32_t influence)
{
    if (influence == 4)
        return std::nullopt;
    return influence == 3 ? 8u : 7u;
}
} // namespace

TEST(CheatEvents, SameGroupOverlapsClashAtTheirBounds)
{
    const std::list<TimedEvent> events = {{1, 1, EVENT_NOW + 100, EVENT_NOW + 200}, {2, 3, EVENT_NOW + 300, EVENT_NOW + 400},
                                          {3, 4, EVENT_NOW + 500, EVENT_NOW + 600}, {4, 2, EVENT_NOW - 100, EVENT_NOW + 1}};
    struct Case
    {
        std::uint64_t start, end;
        eEventPlan plan;
    };
    const Case cases[] = {
        {EVENT_NOW + 150, EVENT_NOW + 250, eEventPlan::Clash}, // covers the start
        {EVENT_NOW + 50, EVENT_NOW + 150, eEventPlan::Clash},  // covers the end
        {EVENT_NOW + 50, EVENT_NOW + 250, eEventPlan::Clash},  // lies inside
        {EVENT_NOW + 200, EVENT_NOW + 250, eEventPlan::Clash}, // touches at one bound
        {EVENT_NOW + 10, EVENT_NOW + 100, eEventPlan::Clash},
        {EVENT_NOW + 201, EVENT_NOW + 299, eEventPlan::Free},  // between; the other group's event does not count
        {EVENT_NOW + 300, EVENT_NOW + 400, eEventPlan::Free},  // another group
        {EVENT_NOW + 500, EVENT_NOW + 600, eEventPlan::Free},  // an unknown influence is passed over
        {EVENT_NOW - 50, EVENT_NOW + 50, eEventPlan::Free},    // the event ending within a second counts as ended
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanTimedEvent(&events, Group, 7, c.start, c.end, EVENT_NOW), c.plan) << c.start - EVENT_NOW << " " << c.end - EVENT_NOW;
    EXPECT_EQ(PlanTimedEvent(nullptr, Group, 7, EVENT_NOW, EVENT_NOW + 10, EVENT_NOW), eEventPlan::Free);
}

#pragma once
// The check a new timed event passes before it is stored: no running or coming event of the same influence group
// may cover its start or its end, or lie within it (bounds count as inside).
#include <cstdint>
#include <functional>
#include <list>
#include <optional>

#include "GameSrv/services/TimedEvent.h"

// The influence group of an influence; none for an unknown influence.
using InfluenceGroupOf = std::function<std::optional<std::uint32_t>(std::uint32_t influenceIdx)>;

enum class eEventPlan
{
    Free,
    Clash,
};

// Events that ended by `now` + 1 second are passed over; an event whose influence is unknown is passed over and
// logged.
eEventPlan PlanTimedEvent(const std::list<TimedEvent>* events, const InfluenceGroupOf& groupOf, std::uint32_t group,
                          std::uint64_t start, std::uint64_t end, std::uint64_t now);

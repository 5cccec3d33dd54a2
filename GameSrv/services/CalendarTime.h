#pragma once
// Calendar times (seconds) of the handlers: now plus n seconds normalised through the local calendar, and the
// local date and time of a database timestamp.
#include <cstdint>
#include <ctime>

// `now` + seconds, normalised as a local calendar time; -1 when the calendar cannot represent it.
std::time_t CalendarTimeAfter(std::time_t now, std::int64_t seconds);

// The calendar time of a local date and time; -1 when it cannot be represented.
std::time_t OdbcTimestampToTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                                std::uint16_t minute, std::uint16_t second);

/*
 * Both functions fill a broken-down local time and leave it to mktime to carry out-of-range fields
 * into minutes, days and months.
 */
#include "GameSrv/services/CalendarTime.h"

std::time_t CalendarTimeAfter(std::time_t now, std::int64_t seconds)
{
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return -1;
    // Added in 64 bits, since tm_sec is an int: 30 + 90 gives 120, which mktime turns into two
    // minutes more.
    std::int64_t second = local.tm_sec + seconds;
    if (second > INT32_MAX || second < INT32_MIN)
        return -1;
    local.tm_sec = static_cast<int>(second);
    // Makes mktime work out daylight saving for the new date, not keep that of `now`.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::time_t OdbcTimestampToTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
                                std::uint16_t minute, std::uint16_t second)
{
    std::tm local{};
    local.tm_year = static_cast<int>(year) - 1900;
    local.tm_mon = static_cast<int>(month) - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

#pragma once
// Builds log records of every kind, 0 to 19, byte for byte as the servers write them: the fixed part, then the
// message without its NUL or the entries. Samples fill every field with values derived from a seed, so a test
// can rebuild what it sent and compare it with what was stored.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/log/LogRecords.h"

class cLogRecordWriter
{
public:
    // The record's bytes: the fixed part followed by the message.
    template <class R> static std::string Build(const R& fixed, std::string_view message = {})
    {
        std::string bytes(reinterpret_cast<const char*>(&fixed), sizeof(R));
        bytes.append(message);
        return bytes;
    }

    // The record's bytes: the fixed part (its count as given) followed by the entries.
    template <class R, class E> static std::string Build(const R& fixed, const std::vector<E>& entries)
    {
        std::string bytes(reinterpret_cast<const char*>(&fixed), sizeof(R));
        bytes.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(E));
        return bytes;
    }

    // A timestamp in the records' layout; `milliseconds` goes into the fraction as nanoseconds.
    static LogTimestamp Timestamp(int year, int month, int day, int hour, int minute, int second,
                                  int milliseconds);

    // A record of `kind` whose fields all derive from `seed`; kinds with a message carry `message`, kinds with
    // entries carry `entries` of them. Any kind byte is accepted: kinds above 19 get a server-line layout.
    static std::string Sample(std::uint8_t kind, std::uint32_t seed, std::string_view message = "message",
                              std::uint32_t entries = 2);

    // The timestamp, service name and host name that Sample writes for a seed.
    static LogTimestamp SampleTime(std::uint32_t seed);
    static std::string SampleServiceName(std::uint32_t seed);
    static std::string SampleHostName(std::uint32_t seed);
    // The value Sample writes into the n-th integer field of a record (n from 0), and into entry `entry`.
    static std::uint32_t SampleValue(std::uint32_t seed, std::uint32_t n, std::uint32_t entry = 0);
};

/*
 * Derives sample values from a seed by fixed arithmetic, without stored state, so that a test can
 * call the same helpers to recompute what Sample wrote.
 */
#include "tools/logwriter/LogRecordWriter.h"

#include <type_traits>

LogTimestamp cLogRecordWriter::Timestamp(int year, int month, int day, int hour, int minute, int second,
                                         int milliseconds)
{
    return LogTimestamp{static_cast<std::uint16_t>(year),   static_cast<std::uint16_t>(month),
                        static_cast<std::uint16_t>(day),    static_cast<std::uint16_t>(hour),
                        static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second),
                        static_cast<std::uint32_t>(milliseconds) * 1'000'000u};
}

LogTimestamp cLogRecordWriter::SampleTime(std::uint32_t seed)
{
    // Days stop at 28 so that every month is valid. Seed 61 gives 6 February, 13:01:01.061.
    return Timestamp(2026, 1 + seed % 12, 1 + seed % 28, seed % 24, seed % 60, (seed / 60) % 60, seed % 1000);
}

std::string cLogRecordWriter::SampleServiceName(std::uint32_t seed) { return "Service" + std::to_string(seed); }

std::string cLogRecordWriter::SampleHostName(std::uint32_t seed) { return "host-" + std::to_string(seed); }

std::uint32_t cLogRecordWriter::SampleValue(std::uint32_t seed, std::uint32_t n, std::uint32_t entry)
{
    // Seed 2, entry 1, field 10 gives 2110; values stay distinct while n is below 100 and entry
    // below 10.
    return seed * 1000u + entry * 100u + n;
}

std::string cLogRecordWriter::Sample(std::uint8_t kind, std::uint32_t seed, std::string_view message,
                                     std::uint32_t entries)
{
    std::string bytes;
    // Only the argument's type matters: it selects the record layout at compile time.
    const auto sample = [&](auto traits) { bytes = SampleOf<decltype(traits)>(kind, seed, message, entries); };
    // A kind without a layout of its own borrows the server one but keeps its own kind byte.
    if (!WithLogKind(kind, sample))
        sample(tLogKind<eLOG_KIND_SERVER>{});
    return bytes;
}

std::string cLogRecordWriter::SampleText(std::uint32_t seed, std::uint32_t n)
{
    return "text-" + std::to_string(seed) + "-" + std::to_string(n);
}

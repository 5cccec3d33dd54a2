/*
 * Pins the byte lengths of sample records per kind, and the unit of the timestamp fraction, on
 * which the other tests base their offsets and sizes.
 */
#include "tools/logwriter/LogRecordWriter.h"

#include <gtest/gtest.h>

TEST(LogRecordWriter, EveryKindHasItsLength)
{
    const struct
    {
        std::uint8_t kind;
        std::size_t fixed;
        std::size_t perEntry;
        bool message;
    } kinds[] = {
        {0, 201, 0, true},  {1, 228, 0, true},   {2, 228, 0, true},  {3, 166, 0, true},  {4, 179, 0, true},
        {5, 162, 0, true},  {6, 166, 0, true},   {7, 163, 0, true},  {8, 163, 0, true},  {9, 146, 21, false},
        {10, 164, 0, false}, {11, 170, 0, false}, {12, 147, 75, false}, {13, 164, 0, false}, {14, 178, 0, false},
        {15, 185, 0, false}, {16, 225, 0, false}, {17, 162, 0, true}, {18, 166, 0, true}, {19, 162, 20, false},
    };
    for (const auto& k : kinds)
    {
        const std::string record = cLogRecordWriter::Sample(k.kind, 7, "abc", 3);
        // Three entries and a message of three characters: kind 9 gives 146 + 3 * 21 = 209 bytes,
        // kind 0 gives 201 + 3 = 204. Where perEntry is 0, the requested entries must add nothing.
        EXPECT_EQ(record.size(), k.fixed + 3 * k.perEntry + (k.message ? 3 : 0)) << int(k.kind);
        EXPECT_EQ(static_cast<std::uint8_t>(record[0]), k.kind);
        if (k.message)
        {
            EXPECT_EQ(record.substr(record.size() - 3), "abc") << int(k.kind); // no NUL sent
        }
    }
}

TEST(LogRecordWriter, TimestampCarriesMillisecondsAsNanoseconds)
{
    const LogTimestamp t = cLogRecordWriter::Timestamp(2026, 12, 14, 1, 2, 3, 456);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.second, 3);
    // 456 ms times 1,000,000.
    EXPECT_EQ(t.fraction, 456'000'000u);
}

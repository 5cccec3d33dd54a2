/*
 * Checks that a view over raw record bytes stays inside them: fields, texts and entry counts are
 * cut to what the given length holds, whatever the record itself claims.
 */
#include "LogDemon/LogRecordView.h"

#include <gtest/gtest.h>

#include <string>

#include "common/log/LogRecords.h"
#include "tools/logwriter/LogRecordWriter.h"

TEST(LogRecordView, FieldsPastTheEndReadAsZero)
{
    const char bytes[] = {1, 2, 3, 4, 5};
    const cLogRecordView view(bytes, 5);
    // Four bytes from offset 1 fit exactly and are read lowest byte first: 02 03 04 05 gives
    // 0x05040302.
    EXPECT_EQ(view.Get<std::uint32_t>(1), 0x05040302u);
    // Only three of the four bytes are left at offset 2, so the whole field is zero, not a partial
    // value.
    EXPECT_EQ(view.Get<std::uint32_t>(2), 0u);
    EXPECT_EQ(view.Get<std::uint8_t>(5), 0u);
    EXPECT_EQ(view.Get<std::uint8_t>(1000), 0u);
}

TEST(LogRecordView, TextsStopAtNulWidthAndEnd)
{
    LogServerRecord record{};
    std::memset(record.serviceName, 'S', sizeof(record.serviceName)); // no NUL in the slot
    SetLogText(record.hostName, "host");
    const std::string bytes = cLogRecordWriter::Build(record, "message");
    const cLogRecordView view(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // A slot of 51 bytes yields at most 50 characters, even when no NUL ends it.
    EXPECT_EQ(view.Text(offsetof(LogServerRecord, serviceName), 51), std::string(50, 'S'));
    EXPECT_EQ(view.Text(offsetof(LogServerRecord, hostName), 133), "host");
    EXPECT_EQ(view.Message(sizeof(LogServerRecord)), "message");
    // A record cut inside a slot: the text ends with the record.
    const cLogRecordView cut(bytes.data(), offsetof(LogServerRecord, hostName) + 2);
    EXPECT_EQ(cut.Text(offsetof(LogServerRecord, hostName), 133), "ho");
    EXPECT_EQ(cut.Message(sizeof(LogServerRecord)), "");
}

TEST(LogRecordView, EntryCountsAreClamped)
{
    std::string bytes(146 + 3 * 21, '\0');
    const cLogRecordView view(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(view.EntryCount(3, 146, 21), 3u);
    EXPECT_EQ(view.EntryCount(1000, 146, 21), 3u);
    EXPECT_EQ(view.EntryCount(-5, 146, 21), 0u);
    EXPECT_EQ(view.EntryCount(0, 146, 21), 0u);
    // 62 bytes follow the 146 of the fixed part: two whole entries of 21, and 20 bytes that do not
    // count.
    const cLogRecordView partial(bytes.data(), 146 + 2 * 21 + 20);
    EXPECT_EQ(partial.EntryCount(3, 146, 21), 2u);
}

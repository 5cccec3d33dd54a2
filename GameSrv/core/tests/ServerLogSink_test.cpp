/*
 * Builds log records and reads them back: the fixed fields through LogServerRecord, then the text
 * at byte 201, with the total length capped.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/process/ServerLogSink.h"
#include "common/log/LogRecords.h"

TEST(ServerLogSink, TextRecordCarriesServiceHostAndLineWithoutNul)
{
    SERVICE_NAME = "World7";
    std::string record = BuildServerLogRecord("abc", "vm");
    // Reset before the first assertion, as a failing ASSERT leaves the test at once.
    ResetGameSrvSettings();
    ASSERT_EQ(record.size(), 204u);
    EXPECT_EQ(record.substr(201), "abc");
    LogServerRecord fixed;
    std::memcpy(&fixed, record.data(), sizeof(fixed));
    EXPECT_EQ(fixed.kind, eLOG_KIND_SERVER);
    EXPECT_STREQ(fixed.serviceName, "World7");
    EXPECT_STREQ(fixed.hostName, "vm");
    EXPECT_GE(fixed.time.year, 2024);
    EXPECT_EQ(fixed.time.fraction % 1'000'000u, 0u); // milliseconds in nanoseconds
}

TEST(ServerLogSink, OverlongLineIsCutToOneDatagram)
{
    // The cap is 32,754 bytes; less 201 ahead of the text, 32,553 characters remain.
    std::string record = BuildServerLogRecord(std::string(40'000, 'x'), "vm");
    EXPECT_EQ(record.size(), 32'768u - 14u);
}

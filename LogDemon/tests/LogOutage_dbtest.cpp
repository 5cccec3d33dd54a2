// A database outage during a stream of records: what waits is stored when the database is back, up to the
// bound of waiting jobs; what is beyond the bound is written to the failure log.
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "LogDemon/tests/DbProxy.h"
#include "LogDemon/tests/LogDemonTestKit.h"
#include "tools/logwriter/LogRecordSender.h"
#include "tools/logwriter/LogRecordWriter.h"

using namespace logtest;

namespace
{
// The ODBC file of the private instance with the log data source moved to `port`; returns the server's port.
std::uint16_t WriteProxyOdbcIni(const std::string& path, std::uint16_t port)
{
    std::ifstream in(std::getenv("ODBCINI"));
    std::ostringstream out;
    std::string line, section;
    std::uint16_t serverPort = 0;
    while (std::getline(in, line))
    {
        if (!line.empty() && line[0] == '[')
            section = line;
        if (section == "[NYRA_LOGDB]" && line.rfind("Port=", 0) == 0)
        {
            serverPort = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
            line = "Port=" + std::to_string(port);
        }
        out << line << "\n";
    }
    std::ofstream(path) << out.str();
    return serverPort;
}

std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

TEST(LogOutage, WaitingRecordsAreStoredAfterTheOutageAndTheRestGoesToTheFailureLog)
{
    UsePrivateInstance();
    const std::string ini = std::filesystem::temp_directory_path() / ("chronicler_odbc_" + std::to_string(::getpid()) + ".ini");
    // The collector reaches the database through the proxy only.
    const std::uint16_t serverPort = WriteProxyOdbcIni(ini, 0);
    ASSERT_NE(serverPort, 0);
    cDbProxy proxy(serverPort);
    const std::uint16_t proxyPort = proxy.Open();
    WriteProxyOdbcIni(ini, proxyPort);
    // Set before the first connection of the process: the driver manager keeps what it read first.
    setenv("ODBCINI", ini.c_str(), 1);
    cLogDb db(serverPort);
    ASSERT_TRUE(db.Connected()) << "the private database instance must run (scripts/db start)";
    const std::uint32_t seed = UniqueSeedBase();
    const std::string rows = "TB_SERVER_EVENT WHERE host_name = '" + cLogRecordWriter::SampleHostName(seed) + "'";

    cCollector collector;
    ASSERT_TRUE(collector.ok);
    constexpr std::uint32_t kBound = 300;
    collector.Pool().SetMaxPendingJobs(kBound);
    cLogRecordSender writer(collector.logPort);
    ASSERT_TRUE(writer.Open("127.0.0.1", "127.0.0.1", 0));
    int sent = 0;
    auto send = [&](int count) {
        for (int i = 0; i < count; ++i, ++sent)
        {
            ASSERT_TRUE(WaitUntil([&] { return sent < static_cast<int>(collector.Recver().GetDeliveredCount() + 128); }));
            ASSERT_TRUE(writer.Send(cLogRecordWriter::Sample(0, seed, std::string("r") + std::to_string(sent))));
        }
    };

    send(100);
    ASSERT_TRUE(WaitUntil([&] { return db.Count(rows) == 100; }));
    // The outage starts once the collector has every answer too: a row already stored whose answer the outage cut
    // off counts as not stored and is stored again when the database is back.
    ASSERT_TRUE(WaitUntil([&] { return collector.Pool().GetPendingCount() == 0; }));

    proxy.Close(); // the outage
    send(500);
    ASSERT_TRUE(WaitUntil([&] { return collector.Recver().GetDeliveredCount() == 600; }));
    EXPECT_EQ(collector.Pool().GetPendingCount(), kBound) << collector.FailureLog().substr(0, 1500);

    proxy.Open(proxyPort); // the database is back
    ASSERT_TRUE(WaitUntil([&] { return db.Count(rows) == 100 + kBound; }, 60));
    ASSERT_TRUE(WaitUntil([&] { return collector.Pool().GetPendingCount() == 0; }));
    EXPECT_EQ(db.Count(rows), 100 + kBound);
    EXPECT_EQ(db.Count("(SELECT DISTINCT message FROM " + rows + ") AS d"), 100 + kBound);

    // Each record beyond the bound is one failure-log line holding the whole record.
    const std::string failure = collector.FailureLog();
    EXPECT_EQ(CountOf(failure, "cSQLLog::lParam[4096]:Overflow - Kind[0] - Length["), 500 - kBound) << failure.substr(0, 2000);
    const std::string last = cLogRecordWriter::Sample(0, seed, "r599");
    std::string hex;
    for (unsigned char c : last)
    {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_NE(failure.find("Record[" + hex + "]\n"), std::string::npos);
    std::filesystem::remove(ini);
}
} // namespace

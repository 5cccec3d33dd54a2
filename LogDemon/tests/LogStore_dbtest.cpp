// Records sent as datagrams to a running collector land in the log database, one procedure call per record.
#include <cstdio>
#include <cstring>
#include <random>
#include <regex>

#include "LogDemon/LogLabels.h"
#include "common/Clock.h"
#include "LogDemon/tests/LogDemonTestKit.h"
#include "tools/logwriter/LogRecordWriter.h"
#include "tools/testkit/DatagramPeer.h"

using namespace logtest;

namespace
{
// Writes a record's time as the queries return it. The fraction is in nanoseconds and is cut to
// milliseconds: 999'000'000 becomes ".999".
std::string Time(const LogTimestamp& t)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.fraction / 1'000'000u);
    return text;
}
// The expected text is the signed reading of the same 32 bits, so 0xFFFFFFFF is expected as "-1".
std::string S(std::uint32_t value) { return std::to_string(static_cast<std::int32_t>(value)); }
// The same for 16 bits: 65535 is expected as "-1".
std::string S16(std::uint16_t value) { return std::to_string(static_cast<std::int16_t>(value)); }
std::string U8(std::uint8_t value) { return std::to_string(value); }

// Copies the fixed part out of the bytes, which avoids reading a record through a misaligned
// pointer. The length is not checked: `bytes` must hold at least sizeof(R), and R must be
// trivially copyable. Entries or a message behind the fixed part are left out.
template <class R> R As(const std::string& bytes)
{
    R record;
    std::memcpy(&record, bytes.data(), sizeof(R));
    return record;
}

// Cells are texts in the order of the query's columns. Rows are compared in order too, so a query
// that returns several of them needs an ORDER BY.
struct sStored
{
    std::string query;
    std::vector<std::vector<std::string>> rows;
};

// What the database holds for a sample record: the query and its expected rows.
sStored Expected(std::uint8_t kind, const std::string& bytes, const std::string& message);

// Only the rows of this test's records: every test process writes its own host names.
sStored Filtered(std::uint8_t kind, const std::string& bytes, const std::string& message, const std::string& host)
{
    // The condition must stand before ORDER BY, which the queries of kinds 9 and 12 have; for the
    // others it goes at the end. This works only while the queries of Expected have no WHERE of
    // their own.
    sStored stored = Expected(kind, bytes, message);
    const std::string where = " WHERE host_name = '" + host + "'";
    const auto order = stored.query.find(" ORDER BY");
    stored.query.insert(order == std::string::npos ? stored.query.size() : order, where);
    return stored;
}

// Each case pairs a column list with a list of cells, matched by position alone: a column added to
// one must be added at the same place in the other. `message` is used by kinds 0 to 8 only.
sStored Expected(std::uint8_t kind, const std::string& bytes, const std::string& message)
{
    switch (kind)
    {
    case 0: {
        auto r = As<LogServerRecord>(bytes);
        return {"SELECT log_time, service_name, message, host_name FROM TB_SERVER_EVENT",
                {{Time(r.time), r.serviceName, message, r.hostName}}};
    }
    case 1: {
        auto r = As<LogMemberRecord>(bytes);
        // The audit and event codes are stored as their label texts, so the expected cells go
        // through the label functions.
        return {"SELECT log_time, audit, service_name, event, member_idx, message, host_name FROM TB_MEMBER_EVENT",
                {{Time(r.time), AuditLabel(r.audit), r.serviceName, MemberEventLabel(r.event), S(r.memberIdx),
                  message, r.hostName}}};
    }
    case 2: {
        auto r = As<LogCharacterRecord>(bytes);
        return {"SELECT log_time, service_name, event, value1, server_no, value2, byte1, value3, byte2, value4, "
                "value5, message, host_name FROM TB_CHARACTER_EVENT",
                {{Time(r.time), r.serviceName, CharacterEventLabel(r.event), S(r.value1), S(r.serverNo), S(r.value2),
                  U8(r.byte1), S(r.value3), U8(r.byte2), S(r.value4), S(r.value5), message, r.hostName}}};
    }
    case 3:
    case 6: {
        // Kinds 3 and 6 share one layout and differ in table and column names: characterIdx, value
        // and moneyAfter of the record are value1, value2 and value3 in the deposit table.
        auto r = As<LogMoneyRecord>(bytes);
        return {kind == 3 ? "SELECT log_time, server_no, character_idx, value, money_after, message, host_name FROM "
                            "TB_MONEY_EVENT"
                          : "SELECT log_time, server_no, value1, value2, value3, message, host_name FROM "
                            "TB_DEPOSIT_EVENT",
                {{Time(r.time), S(r.serverNo), S(r.characterIdx), S(r.value), S(r.moneyAfter), message, r.hostName}}};
    }
    case 4: {
        auto r = As<LogInventoryRecord>(bytes);
        // Three columns have other names than their fields: item_value takes item8, item_byte
        // takes item16, and item_low takes only the low byte of item17.
        return {"SELECT log_time, server_no, reason, record_idx, value, item_value, item_count, item_byte, item_low, "
                "message, host_name FROM TB_INVENTORY_EVENT",
                {{Time(r.time), S(r.serverNo), InventoryReasonLabel(r.reason), S(r.recordIdx), S(r.value),
                  S(r.item8), S16(r.count), U8(r.item16), U8(static_cast<std::uint8_t>(r.item17)), message,
                  r.hostName}}};
    }
    case 5: {
        auto r = As<LogConcurrentRecord>(bytes);
        return {"SELECT log_time, server_no, min_users, max_users, message, host_name FROM TB_CONCURRENT_EVENT",
                {{Time(r.time), S(r.serverNo), S(r.minUsers), S(r.maxUsers), message, r.hostName}}};
    }
    case 7: {
        auto r = As<LogQuestRecord>(bytes);
        return {"SELECT log_time, server_no, event, value1, value2, message, host_name FROM TB_QUEST_EVENT",
                {{Time(r.time), S(r.serverNo), QuestEventLabel(r.event), S(r.value1), S(r.value2), message,
                  r.hostName}}};
    }
    case 8: {
        auto r = As<LogGuildRecord>(bytes);
        return {"SELECT log_time, server_no, value1, value2, byte1, message, host_name FROM TB_GUILD_EVENT",
                {{Time(r.time), S(r.serverNo), S(r.value1), S(r.value2), U8(r.byte1), message, r.hostName}}};
    }
    case 9: {
        auto r = As<LogDropItemRecord>(bytes);
        // One row is expected per entry, with the record's server, channel and host repeated on
        // each. Ordering by id makes the rows comparable with the entries in record order.
        sStored stored{"SELECT drop_key, value1, value2, item_index, item_count, list, server_no, channel_no, "
                       "host_name FROM TB_DROPITEM_EVENT ORDER BY id",
                       {}};
        for (std::int32_t i = 0; i < r.count; ++i)
        {
            LogDropItemEntry e;
            // Entries lie directly behind the fixed part without padding: with 146 and 21 bytes,
            // entry 1 starts at 167. The count in the record is taken as it is, so the bytes must
            // really hold that many entries.
            std::memcpy(&e, bytes.data() + sizeof(r) + i * sizeof(e), sizeof(e));
            stored.rows.push_back({S(e.dropKey), S(e.value1), S(e.value2), S(e.itemIndex), S(e.itemCount),
                                   U8(e.list), S(r.serverNo), S(r.channelNo), r.hostName});
        }
        return stored;
    }
    case 10: {
        auto r = As<LogSkillRecord>(bytes);
        return {"SELECT log_time, character_idx, event, skill, value, server_no, host_name FROM TB_SKILL_EVENT",
                {{Time(r.time), S(r.characterIdx), U8(r.event), S(r.skill), U8(r.value), S(r.serverNo), r.hostName}}};
    }
    case 11: {
        auto r = As<LogItemBillRecord>(bytes);
        return {"SELECT log_time, server_no, value1, value2, value3, value4, host_name FROM TB_ITEM_BILL_EVENT",
                {{Time(r.time), S(r.serverNo), S(r.value1), S(r.value2), S(r.value3), S(r.value4), r.hostName}}};
    }
    case 12: {
        auto r = As<LogInfCashRecord>(bytes);
        // As for kind 9, one row per entry in record order. The time expected here is the entry's
        // own; the query does not select the record's time.
        sStored stored{"SELECT server_no, character_idx, action, value04, value08, value12, value16, byte20, value21, "
                       "entry_time, value41, value45, value49, value53, value57, byte58, value59, value63, value67, "
                       "byte71, value72, byte74, host_name FROM TB_INFCASH_EVENT ORDER BY id",
                       {}};
        for (std::int32_t i = 0; i < r.count; ++i)
        {
            LogInfCashEntry e;
            std::memcpy(&e, bytes.data() + sizeof(r) + i * sizeof(e), sizeof(e));
            // The column value57 is filled from a single byte, byte57, and so is expected as an
            // unsigned byte unlike its neighbours.
            stored.rows.push_back({S(r.serverNo), S(r.characterIdx), InfCashActionLabel(r.action), S(e.value04),
                                   S(e.value08), S(e.value12), S(e.value16), U8(e.byte20), S(e.value21), Time(e.time),
                                   S(e.value41), S(e.value45), S(e.value49), S(e.value53), U8(e.byte57),
                                   U8(e.byte58), S(e.value59), S(e.value63), S(e.value67), U8(e.byte71),
                                   S16(e.value72), U8(e.byte74), r.hostName});
        }
        return stored;
    }
    case 13: {
        auto r = As<LogReservedRecord>(bytes);
        return {"SELECT log_time, server_no, event, value1, value2, host_name FROM TB_RESERVED_EVENT",
                {{Time(r.time), S(r.serverNo), S16(r.event), S(r.value1), S(r.value2), r.hostName}}};
    }
    // Stands for kind 14. Any other kind without a case would be read as this layout too, so
    // callers must pass 0 to 14.
    default: {
        auto r = As<LogPostRecord>(bytes);
        return {"SELECT log_time, server_no, value1, value2, value3, value4, value5, value6, host_name FROM "
                "TB_POST_EVENT",
                {{Time(r.time), S(r.serverNo), S(r.value[0]), S(r.value[1]), S(r.value[2]), S(r.value[3]),
                  S(r.value[4]), S(r.value[5]), r.hostName}}};
    }
    }
}

// Runs a collector against the database and plays one sender to it. Tests give their records a
// seed, which decides the host name, and find their rows again by that name. Storing happens in
// the background, so a test waits for a row or a counter before it checks results.
class LogStoreTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests may use the collector
    // and the peer without checking them again.
    void SetUp() override
    {
        ASSERT_TRUE(db.Connected()) << "the private database instance must run (scripts/db start)";
        collector = std::make_unique<cCollector>();
        ASSERT_TRUE(collector->ok);
        ASSERT_TRUE(peer.Open("127.0.0.1"));
    }
    const std::uint32_t mBase = UniqueSeedBase();
    // Ends the collector while the peer and the database connection still exist. Left to member
    // destruction, the peer would go first, as it is declared later.
    void TearDown() override { collector.reset(); }

    // Sends one record as the next datagram of this peer.
    void Send(const std::string& record, std::uint8_t tos = 9)
    {
        // Numbers start at 1 and must have no gaps, because the collector holds back a record
        // whose predecessor is missing. Sending the same bytes again takes a new number, so it
        // counts as a new record and not as a repeat.
        peer.SendRaw(cDatagramPeer::Build(tos, ++seq, record), collector->Endpoint());
    }
    // Seeds of this process's records, so tests running side by side never see each other's rows.
    std::uint32_t Seed(std::uint32_t n) const { return mBase + n; }
    std::string Host(std::uint32_t n) const { return cLogRecordWriter::SampleHostName(Seed(n)); }
    long Count(const char* table, std::uint32_t n) { return db.Count(table, "host_name = '" + Host(n) + "'"); }
    // Seed 3 is kept for the server records that serve as markers: sent after the records under
    // test, their row shows that the link has passed the earlier ones on.
    long Rows() { return Count("TB_SERVER_EVENT", 3); }

    cLogDb db;
    std::unique_ptr<cCollector> collector;
    cDatagramPeer peer{5'000};
    std::uint32_t seq = 0;
};

TEST_F(LogStoreTest, EveryStoredKindLandsAsOneCallWithEveryField)
{
    const std::string message = "message of the record, stored whole";
    std::vector<std::string> sent;
    // These are the kinds that have a job; later ones are refused, as
    // OtherKindsAreLoggedAndDropped checks.
    for (std::uint8_t kind = 0; kind <= 14; ++kind)
    {
        // Each kind gets a seed of its own, 10 to 24, hence its own host name. The last argument
        // gives kinds 9 and 12 two entries each.
        sent.push_back(cLogRecordWriter::Sample(kind, Seed(10 + kind), message, 2));
        // Alternates the two tos values, so that records sent with either one are shown to be
        // stored.
        Send(sent.back(), kind % 2 ? 5 : 9);
    }
    for (std::uint8_t kind = 0; kind <= 14; ++kind)
    {
        const std::string text = kind <= 8 ? message : "";
        const sStored expected = Filtered(kind, sent[kind], text, Host(10 + kind));
        // Waits for at least the expected number of rows, so a surplus row ends the wait and then
        // shows up in the comparison below with its contents.
        ASSERT_TRUE(WaitUntil([&] { return db.Query(expected.query).size() >= expected.rows.size(); }))
            << "kind " << int(kind);
        EXPECT_EQ(db.Query(expected.query), expected.rows) << "kind " << int(kind);
    }
    EXPECT_EQ(collector->Pool().GetDroppedCount(), 0u);
}

TEST_F(LogStoreTest, LabelsAndMillisecondsAsStored)
{
    // One record is changed and built twice. The code pairs cover named labels (2 is "Timeout",
    // 255 is "Logout") and the fallback (1 is "Unknown").
    auto r = As<LogMemberRecord>(cLogRecordWriter::Sample(1, Seed(1)));
    r.audit = 2;
    r.event = 255;
    // The last millisecond of a second: rounding on the way to the database would turn 58.999 into
    // 59.
    r.time = cLogRecordWriter::Timestamp(2026, 12, 14, 23, 59, 58, 999);
    Send(cLogRecordWriter::Build(r, "x"));
    r.event = 1;
    Send(cLogRecordWriter::Build(r, "y"));
    ASSERT_TRUE(WaitUntil([&] { return Count("TB_MEMBER_EVENT", 1) == 2; }));
    // The messages "x" and "y" differ only to give the two rows a fixed order.
    EXPECT_EQ(db.Query("SELECT log_time, audit, event, message FROM TB_MEMBER_EVENT WHERE host_name = '" + Host(1) +
                       "' ORDER BY message"),
              (std::vector<std::vector<std::string>>{{"2026-12-14 23:59:58.999", "Timeout", "Logout", "x"},
                                                     {"2026-12-14 23:59:58.999", "Timeout", "Unknown", "y"}}));
}

TEST_F(LogStoreTest, OtherKindsAreLoggedAndDropped)
{
    for (int kind : {15, 16, 17, 18, 19, 77})
        Send(cLogRecordWriter::Sample(static_cast<std::uint8_t>(kind), Seed(3)));
    // Records of one sender are handled in sequence, so once this one is stored the six before it
    // have been judged and their warning lines can be counted.
    Send(cLogRecordWriter::Sample(0, Seed(3), "after"));
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    const std::string log = collector->WarningLog();
    std::size_t count = 0;
    for (std::size_t at = 0; (at = log.find("Warning - Unknown Protocol. Throwing 'cLogRecver::BatchComplete' "
                                            "exception.\n", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 6u) << log;
    // The only row for this host in any of the tables is the marker's.
    for (const char* table : kTables)
        EXPECT_EQ(Count(table, 3), std::string(table) == "TB_SERVER_EVENT" ? 1 : 0) << table;
}

// A sender that makes the collector refuse records at will gets a few lines each period, and one count.
TEST_F(LogStoreTest, LinesThatRecordsCauseAreBounded)
{
    // Time for the line limit moves only through Advance, so a slow run cannot spread the records
    // over two periods.
    cManualClock clock(TickMs());
    // Five more than get a line of their own; the summary below must report exactly these five.
    const std::uint32_t sent = cLogRecver::RECORD_LINES_PER_PERIOD + 5;
    for (std::uint32_t i = 0; i < sent; ++i)
        Send(cLogRecordWriter::Sample(16, Seed(3)));
    Send(cLogRecordWriter::Sample(0, Seed(3), "after"));
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    const auto count = [&](const std::string& text) {
        const std::string log = collector->WarningLog();
        std::size_t found = 0;
        for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at)
            ++found;
        return found;
    };
    EXPECT_EQ(count("Warning - Unknown Protocol."), cLogRecver::RECORD_LINES_PER_PERIOD);
    // No record follows the advance: the summary has to appear without a new refusal to set it
    // off.
    clock.Advance(cLogRecver::RECORD_LINE_PERIOD_MS);
    EXPECT_TRUE(WaitUntil([&] {
        return count("Warning - cLogRecver::BatchComplete - 5 more records dropped for their kind or length, not "
                     "written one by one\n") == 1;
    })) << collector->WarningLog();
}

TEST_F(LogStoreTest, RecordTooLongForAJobIsRefused)
{
    // The fixed part of kind 0 takes 201 bytes, so this message brings the record to exactly
    // 32768, one byte more than a job accepts.
    std::string record = cLogRecordWriter::Sample(0, Seed(3), std::string(32768 - 201, 'm'));
    ASSERT_EQ(record.size(), 32768u);
    // Calls SendSQL directly, without the link. 4096 and 32768 come back in the warning as
    // 0x00001000 and 0x00008000.
    EXPECT_FALSE(collector->Recver().SendSQL(record.data(), 32768, 4096));
    // Drops the last message character; no NUL follows the message, so the record is still well
    // formed at 32767 bytes.
    record.pop_back();
    EXPECT_TRUE(collector->Recver().SendSQL(record.data(), 32767, 4096));
    EXPECT_NE(collector->WarningLog().find("Error - cLogRecver::SendSQL:Logtype(0x00001000) - MsgLen(0x00008000)\n"),
              std::string::npos);
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    // 32767 - 201 = 32566: the longest accepted record is stored without being cut.
    EXPECT_EQ(db.Query("SELECT LENGTH(message) FROM TB_SERVER_EVENT WHERE host_name = '" + Host(3) + "'"),
              (std::vector<std::vector<std::string>>{{"32566"}}));
}

TEST_F(LogStoreTest, EntryRecordsExecuteOncePerEntry)
{
    // A record without entries is valid: it makes no row and, as the last check shows, no failure
    // line.
    Send(cLogRecordWriter::Sample(9, Seed(1), {}, 0));
    Send(cLogRecordWriter::Sample(9, Seed(2), {}, 3));
    Send(cLogRecordWriter::Sample(0, Seed(3), "marker"));
    // Waits for the later records' rows, so that the zero checked next is not merely a row still
    // on its way.
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1 && Count("TB_DROPITEM_EVENT", 2) == 3; }));
    EXPECT_EQ(Count("TB_DROPITEM_EVENT", 1), 0);
    EXPECT_EQ(collector->FailureLog(), "");
}

TEST_F(LogStoreTest, EntryCountsAreClampedToTheRecord)
{
    // Count 5 with two entries present; a negative count stores nothing.
    auto bytes = cLogRecordWriter::Sample(9, Seed(4), {}, 2);
    // Overwrites only the count field; the record keeps its length and its two entries.
    std::int32_t count = 5;
    std::memcpy(bytes.data() + offsetof(LogDropItemRecord, count), &count, sizeof(count));
    Send(bytes);
    auto negative = cLogRecordWriter::Sample(12, Seed(5), {}, 1);
    count = -3;
    std::memcpy(negative.data() + offsetof(LogInfCashRecord, count), &count, sizeof(count));
    Send(negative);
    Send(cLogRecordWriter::Sample(0, Seed(3), "marker"));
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1 && Count("TB_DROPITEM_EVENT", 4) == 2; }));
    EXPECT_EQ(Count("TB_INFCASH_EVENT", 5), 0);
    const std::string log = collector->WarningLog();
    // 146 + 2 * 21 = 188 bytes, which is 0xbc: the line gives the claimed count beside the two
    // entries that fit.
    EXPECT_NE(log.find("Logtype(0x00001009) - MsgLen(0x000000bc) - Count(5) - Entries(2)."), std::string::npos)
        << log;
    // 147 + 75 = 222 bytes, which is 0xde. The one entry present is not used, because a negative
    // count is clamped to 0.
    EXPECT_NE(log.find("Logtype(0x0000100c) - MsgLen(0x000000de) - Count(-3) - Entries(0)."), std::string::npos)
        << log;
}

TEST_F(LogStoreTest, FailingEntryStopsTheRestAndIsWrittenToTheFailureLog)
{
    auto bytes = cLogRecordWriter::Sample(12, Seed(6), {}, 3);
    // The second entry's time is no date: the database refuses that call.
    LogTimestamp bad = cLogRecordWriter::Timestamp(2026, 13, 40, 0, 0, 0, 0);
    // Skips the fixed part and the first entry to reach the time of the second; entries one and
    // three stay valid.
    std::memcpy(bytes.data() + sizeof(LogInfCashRecord) + sizeof(LogInfCashEntry) + offsetof(LogInfCashEntry, time),
                &bad, sizeof(bad));
    Send(bytes);
    Send(cLogRecordWriter::Sample(0, Seed(3), "marker"));
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1 && collector->FailureLog().find("lParam[4108]") != std::string::npos; }));
    // The first entry stays stored although the second fails, and the third, valid as it is, is
    // not tried.
    EXPECT_EQ(Count("TB_INFCASH_EVENT", 6), 1);
    const std::string failure = collector->FailureLog();
    // The state is five characters, the native code must not be zero and the text must not be
    // empty. The wording itself is left open, since it belongs to the driver and the server.
    EXPECT_TRUE(std::regex_search(failure, std::regex(" cSQLLog::lParam\\[4108\\]:Returns\\[-1\\] - SQL Error State "
                                                       "string\\[[0-9A-Z]{5}\\] - Native Error code\\[[1-9][0-9]*\\] - "
                                                       "SQL Error Text string\\[[^\\]]+")))
        << failure;
    EXPECT_EQ(std::count(failure.begin(), failure.end(), '\n'), 2) << "the refusal, then the record";
}

// Text the database would refuse (not UTF-8) is stored with its stray bytes replaced.
TEST_F(LogStoreTest, TextThatIsNotUtf8IsStoredRepaired)
{
    auto r = As<LogServerRecord>(cLogRecordWriter::Sample(0, Seed(7)));
    // Five bytes: the four of the text and the NUL that ends it in the slot.
    std::memcpy(r.serviceName, "svc\xE9", 5);
    Send(cLogRecordWriter::Build(r, "caf\xE9 \xFF!"));
    ASSERT_TRUE(WaitUntil([&] { return Count("TB_SERVER_EVENT", 7) == 1; }));
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. Each stray byte becomes one of
    // these, so the four bytes of the service name are stored as six.
    EXPECT_EQ(db.Query("SELECT service_name, message FROM TB_SERVER_EVENT WHERE host_name = '" + Host(7) + "'"),
              (std::vector<std::vector<std::string>>{{"svc\xEF\xBF\xBD", "caf\xEF\xBF\xBD \xEF\xBF\xBD!"}}));
    EXPECT_EQ(collector->FailureLog(), "");
}

// A record the database refuses goes whole to the failure log, and the next record on the same connection is
// stored.
TEST_F(LogStoreTest, RefusedRecordGoesWholeToTheFailureLogAndTheNextOneStores)
{
    auto bad = As<LogServerRecord>(cLogRecordWriter::Sample(0, Seed(9)));
    bad.time = cLogRecordWriter::Timestamp(2026, 13, 40, 0, 0, 0, 0); // no date
    const std::string refused = cLogRecordWriter::Build(bad, "refused");
    // Alternates a refused and a good record, so a connection left unusable by a refusal would
    // show in the very next store, and repeated refusals are covered too.
    for (int round = 0; round < 3; ++round)
    {
        Send(refused);
        // Waiting here and after the good record keeps a single job in work at a time, which is
        // why one connection must be enough for all six.
        ASSERT_TRUE(WaitUntil([&] { return collector->Pool().GetDroppedCount() == round + 1u; }));
        Send(cLogRecordWriter::Sample(0, Seed(3), "after " + std::to_string(round)));
        ASSERT_TRUE(WaitUntil([&] { return Rows() == round + 1; }));
    }
    std::uint32_t busy = 0, free = 0, total = 0;
    collector->Pool().GetConnectionCount(busy, free, total);
    EXPECT_EQ(total, 1u) << "one connection took every record";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The byte must be unsigned: a negative char would give a negative index into the digits. For
    // example, 0xe9 adds "e9".
    for (unsigned char byte : refused)
        hex += {digits[byte >> 4], digits[byte & 15]};
    const std::string failure = collector->FailureLog();
    EXPECT_NE(failure.find("cSQLLog::lParam[4096]:Returns[-1] - SQL Error State string["), std::string::npos)
        << failure;
    std::size_t records = 0;
    // The length and the hex text cover the whole record, fixed part and message, so it could be
    // rebuilt from this line.
    for (std::size_t at = 0; (at = failure.find(" cSQLLog::lParam[4096]:Refused - Kind[0] - Length[" +
                                                    std::to_string(refused.size()) + "] - Record[" + hex + "]\n",
                                                at)) != std::string::npos;
         ++at)
        ++records;
    // One line per round: each refusal is written, even when the bytes are the same as before.
    EXPECT_EQ(records, 3u) << failure;
}

TEST_F(LogStoreTest, ShortRecordIsRefused)
{
    // Kind 3 has a fixed part of 166 bytes; 100 of them, 0x64 in the warning, end inside it.
    const std::string record = cLogRecordWriter::Sample(3, Seed(1)).substr(0, 100);
    Send(record);
    Send(cLogRecordWriter::Sample(0, Seed(3), "marker"));
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 1; }));
    EXPECT_EQ(Count("TB_MONEY_EVENT", 1), 0);
    EXPECT_NE(collector->WarningLog().find("Logtype(0x00001003) - MsgLen(0x00000064) - Record too short."),
              std::string::npos);
}

// Records whose counts, lengths and fields are random, as a hostile peer sends them: every one is stored, refused
// or written to the failure log, and the collector keeps storing.
TEST_F(LogStoreTest, ForgedRecordsOfEveryKindLeaveTheCollectorStoring)
{
    // A fixed seed makes the same records on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (std::uint64_t i = 1; i <= 2'000; ++i)
    {
        // Lengths run from 100 to 1400: some are shorter than any fixed part, others leave room
        // for many entries.
        std::string record(100 + random() % 1'301, '\0');
        for (char& byte : record)
            byte = static_cast<char>(random());
        // Keeps the kind within 0 to 14, so that each record gets past the kind check to the code
        // that handles its fields.
        record[0] = static_cast<char>(random() % 15);
        // One at a time: a datagram the socket's queue drops would hold the later ones back for a resend.
        Send(record);
        ASSERT_TRUE(WaitUntil([&] { return collector->Recver().GetDeliveredCount() >= i; }));
    }
    // Delivered only means that the link has passed the records on; their jobs may still wait. The
    // longer limit gives the database time for the whole backlog.
    ASSERT_TRUE(WaitUntil([&] { return collector->Pool().GetPendingCount() == 0; }, 120));
    Send(cLogRecordWriter::Sample(0, Seed(3), "marker"));
    // Entries run as prepared calls on the same connections after all those refusals.
    Send(cLogRecordWriter::Sample(9, Seed(2), {}, 3));
    // Both ways of storing must still work: a single call for the marker and one call per entry
    // for the three items.
    EXPECT_TRUE(WaitUntil([&] { return Rows() == 1 && Count("TB_DROPITEM_EVENT", 2) == 3; }));
}
} // namespace

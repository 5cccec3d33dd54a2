#pragma once
// The collector's receiver: the reliable link's receiving half (ordering per origin, resend requests, gap
// skipping, expiry) with a 10 ms backend cycle. Every in-order log record (TOS 5 from the login server, 9 from
// the world servers and agents) becomes one job of the log-database pool; other datagrams only take their
// place in the order. It also writes the collector's daily warning log.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>

#include "common/net/Recver.h"

class cSQLLog;

// The collector's wording of the link's trace lines.
inline constexpr sLinkTraceTexts kLogTraceTexts{"#Packets: Addr(%d.%d.%d.%d):Port(%d)\n",
                                                "#Packets: ReSend->Seq(%08x) = %d\n"};

class cLogRecver : public cRecver
{
public:
    static constexpr const char* SERVICE_NAME = "LogDemon";
    static constexpr std::uint32_t PASS_PERIOD_MS = 10;
    static constexpr std::uint32_t DRAIN_MS = 10'000;
    static constexpr std::uint32_t RECORD_LINES_PER_PERIOD = 10;
    static constexpr std::uint64_t RECORD_LINE_PERIOD_MS = 60'000;

    // The trace goes to this receiver and to `sender`.
    explicit cLogRecver(cSender& sender, cLinkTrace trace = {});
    ~cLogRecver() override;

    // The pool that stores the records; set before Initialize. Its finished jobs are released by the worker
    // that ends them.
    void SetSQLLog(cSQLLog* sqlLog);

    // Waits 50 ms, stops taking records, lets the pool finish the jobs it holds (DRAIN_MS at most; what is
    // left then goes to the failure log), then stops the link.
    void Shutdown(std::uint32_t waitMs) override;

    bool RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;

    // One in-order record; unknown kinds and malformed records are logged and dropped. Whatever goes wrong
    // with one record is logged and costs only that record.
    void BatchComplete(char* record, std::uint32_t length, std::uint8_t tos) override;
    bool IsMessage(std::uint8_t tos) const override;

    // Copies the record into a job context and posts it to the pool; false when it is not handed on.
    bool SendSQL(const char* record, std::uint32_t length, std::uint32_t job);

    // One printf-style line in the daily warning log.
    void WriteLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A line that a record's sender causes at will (its kind, its length): at most RECORD_LINES_PER_PERIOD in a
    // period, the rest counted in one line when the period has ended.
    void WriteRecordWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Records delivered in order, stored or not.
    std::uint64_t GetDeliveredCount() const { return mDelivered; }

protected:
    // Writes the count of the record warnings held back, once their period has ended.
    void PassEnded(std::uint64_t now) override;

private:
    bool Dispatch(const char* record, std::uint32_t length);
    void WriteLogV(const char* format, va_list args);
    void LinkLine(const std::string& line);

    cSQLLog* mSQLLog = nullptr;
    std::mutex mIntakeLock; // a job is posted, or intake ends, one at a time
    bool mAccepting = true;
    std::atomic<std::uint64_t> mDelivered{0};
    cLineRateLimit mRecordLines{RECORD_LINES_PER_PERIOD, RECORD_LINE_PERIOD_MS};
};

#pragma once
// The receiving half of the reliable link: orders the datagrams of each origin in a 256-slot ring, asks the
// origin for the first missing number (again every kResendRetryMs while that gap stays open), skips gaps the
// ring cannot hold (one log line per gap), delivers message datagrams in order to BatchComplete, and forgets
// an origin silent for 180,000 ms. It keeps at most a set number of origins: a new one beyond them takes the
// place of the origin heard from once that has been silent longest, else of the one silent longest (one log line
// each, bounded). Programs derive from it and override BatchComplete (and IsMessage when they take other kinds of
// datagram).
#include <memory>
#include <atomic>
#include <string>

#include "common/LineRateLimit.h"
#include "common/net/IocpUdpRecv.h"
#include "common/net/LinkTrace.h"
#include "common/net/NetLog.h"
#include "common/net/PacketPool.h"
#include "common/net/UdpPacketHeader.h"

class cSender;

// While a gap stays open, its resend request is repeated this often (a request or its answer may be lost).
inline constexpr std::uint64_t kResendRetryMs = 40;
// Each gap skipped is one log line, at most this many in a period; the ones beyond are counted in one line.
inline constexpr std::uint32_t kLossLinesPerPeriod = 10;
inline constexpr std::uint64_t kLossLinePeriodMs = 60'000;
// Datagrams the receiver holds at most, in every origin's ring together: one that arrives ahead of a gap beyond
// them is dropped and asked for again once the gap is filled, so made-up origins cannot fill 256 slots each.
inline constexpr std::uint32_t kMaxHeldDatagrams = 4'096;

class cRecver : public IocpUdpRecv
{
public:
    // The program's own sender: it asks for missing datagrams and answers resend requests.
    explicit cRecver(cSender& sender);
    ~cRecver() override;

    // Peer networks default to those of `address` and of the sender's send address.
    bool Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                    std::uint32_t ioBufferSize) override;
    void Shutdown(std::uint32_t waitMs) override;
    bool RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;
    void BackendThread() override;

    // One message datagram's payload, in order; runs on the backend thread.
    virtual void BatchComplete(char* payload, std::uint32_t length, std::uint8_t tos);
    // Which TOS values are delivered (messages 2 and 6); all others only take their place in the order.
    virtual bool IsMessage(std::uint8_t tos) const;

    // A datagram that reached the sender's own endpoint (a resend answer) joins the received ones.
    bool QueueDatagram(const char* data, std::uint32_t length, const sockaddr_in& source);

    void SetLog(NetLogSink log) { mLog = std::move(log); }
    // Set before Initialize.
    void SetTrace(cLinkTrace trace) { mTrace = std::move(trace); }
    // Milliseconds per backend pass (16).
    void SetPassPeriod(std::uint32_t milliseconds) { mPassPeriodMs = milliseconds; }
    // Origins known after the latest backend pass.
    std::uint32_t GetOriginCount() const { return mOriginCount; }
    // Origins kept at once (kDefaultLinkOrigins).
    void SetMaxOrigins(std::uint32_t count) { mMaxOrigins = count; }

protected:
    // Inside BatchComplete: the source endpoint (address and port) of the datagram being delivered, which names
    // the one process that sent it.
    const sockaddr_in& DeliveredFrom() const { return mDeliveredFrom; }
    // One backend pass at tick `now`: every queued datagram, then expiry.
    void ProcessPass(std::uint64_t now);
    // The end of each backend pass, for a program's own work per pass; the base does nothing.
    virtual void PassEnded(std::uint64_t now);

private:
    void Process(PerIoContext* datagram, std::uint64_t now);
    void Take(PacketBuffer* origin, PerIoContext* datagram, std::uint32_t seq, std::uint64_t now);
    void DropProbe(PacketBuffer* origin);
    bool Holds(const PacketBuffer* origin, std::uint64_t position) const;
    // Passes the missing numbers from deliverSeq on, up to the first one held (or Seq), as lost.
    void SkipToHeld(PacketBuffer* origin, std::uint64_t now);
    // The lowest position from deliverSeq on that the ring holds; Seq when none.
    std::uint64_t FirstHeld(const PacketBuffer* origin) const;
    // "Packets: Loss = first[ - last]", within the bound of loss lines.
    void ReportLoss(std::uint64_t first, std::uint64_t last, std::uint64_t now);
    // The count of the gaps the bound held back, once their period has ended.
    void ReportHeldBackLoss(std::uint64_t now);
    void Deliver(PacketBuffer* origin);
    // Asks `source` for the first missing number unless it was asked for within kResendRetryMs.
    void AskForGap(PacketBuffer* origin, const sockaddr_in& source, std::uint64_t now);
    void ResetOrigin(PacketBuffer* origin, bool keepProbe);
    void Forget(PacketBuffer* origin);
    // Gives back the origin a new one replaces when the table is full, and logs it within the bound.
    void GiveBackOrigin(std::uint64_t now);
    void Release(PerIoContext* datagram) { mIoContextPool->ReleaseIoContext(datagram); }
    void Log(const std::string& line);
    // Inside a handler: logs the exception being handled (a text, or `otherLine` for anything else) as the
    // step `step`, pauses 100 ms and throws it on.
    [[noreturn]] void ThrowOn(const char* step, const char* otherLine);

    cSender& mSender;
    std::unique_ptr<PacketPool> mPacketPool;
    std::atomic<std::uint32_t> mOriginCount{0};
    std::atomic<std::uint32_t> mMaxOrigins{kDefaultLinkOrigins};
    cLineRateLimit mOriginLines{kLossLinesPerPeriod, kLossLinePeriodMs};
    std::atomic<std::uint32_t> mPassPeriodMs{16};
    NetLogSink mLog;
    cLinkTrace mTrace;
    cLineRateLimit mLossLines{kLossLinesPerPeriod, kLossLinePeriodMs};
    sockaddr_in mDeliveredFrom{};
};

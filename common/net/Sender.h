#pragma once
// The sending half of the reliable link: numbers the datagrams of each destination, keeps the last 256 of each
// for resending, answers resend requests, asks other programs for missing datagrams on the receiver's behalf,
// and sends a heartbeat to every destination idle for 1,000 ms.
//
// Addresses: every destination is the configured send address (a broadcast address, or one peer's unicast
// address) with the destination's port. The socket binds the configured receive address with a port of its own,
// so its source endpoint names exactly this program: receivers key origins by it and address resend requests to
// it, and resend answers go back to the requester's own source endpoint. The header's origin fields carry the
// receive address and this program's receive port, which tells a sender which ring a request is about.
#include <atomic>
#include <mutex>
#include <vector>

#include "common/net/IocpUdpSend.h"
#include "common/net/LinkTrace.h"
#include "common/net/NetLog.h"
#include "common/net/UdpPacketHeader.h"

class cRecver;

// Resend requests made for the receiver and resend answers: other programs decide how many of them are due, so
// they have a budget of their own, and the rest of the paced sends stays with the program's own datagrams (a
// flood of made-up origins with gaps once queued minutes of requests).
inline constexpr std::uint32_t kAskedPerSecond = 100;

class cSender : public cIocpUdpSend
{
public:
    // `originPort` is the receive port of this program, written into every header; 0 takes the port of the
    // receiver once one is attached.
    cSender(std::vector<std::uint16_t> destinationPorts, std::uint16_t originPort, bool heartbeats = true);
    ~cSender() override;

    bool Initialize(const char* sendAddress, const char* recvAddress, std::uint32_t threadsPerProcessor,
                    std::uint32_t ioBufferSize);
    void Shutdown(std::uint32_t waitMs) override;

    // A context addressed to the destination of that port with the header written (TLEN 14, the destination's
    // next SEQ); the caller writes the payload, sets TLEN and `offset` and queues it with SendPost. Null for a
    // port that is no destination.
    char* AllocPacket(PerIoContext*& context, std::uint8_t tos, std::uint16_t destinationPort);
    // The number last given to the destination of that port, as after a long run; false for a port that is no
    // destination.
    bool SetLastSeq(std::uint16_t destinationPort, std::uint32_t seq);
    // AllocPacket, copy, queue.
    bool SendPacket(std::uint16_t destinationPort, std::uint8_t tos, const void* payload, std::uint16_t length);
    // Answers a resend request: the kept datagram `seq` of the ring of `ringPort`, unchanged, to `requester`, when
    // the requester is one of the hosts that ring's datagrams go to and the budget of kAskedPerSecond allows.
    bool ReSendPost(const sockaddr_in& requester, std::uint16_t ringPort, std::uint32_t seq);
    // Asks the origin at `origin` (its source endpoint) for datagram `seq`, within the same budget.
    bool RequestResend(const sockaddr_in& origin, std::uint32_t seq);

    bool SendComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;
    bool RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes) override;
    void BackendThread() override;

    // The receiver that takes resend answers and other datagrams addressed to this sender's endpoint.
    void AttachReceiver(cRecver* receiver);
    const sockaddr_in& GetSendAddress() const { return mSendAddress; }
    sockaddr_in GetOrigin();
    void SetLog(NetLogSink log) { mLog = std::move(log); }
    // The trace of the resend requests that reach this sender's endpoint; set before Initialize.
    void SetTrace(cLinkTrace trace) { mTrace = std::move(trace); }
    // Milliseconds per backend pass (16).
    void SetPassPeriod(std::uint32_t milliseconds) { mPassPeriodMs = milliseconds; }

private:
    // The base's own start step is this class's business only: named here so that it stays hidden from callers.
    using cIocpUdpSend::Initialize;
    struct Destination
    {
        sockaddr_in addr;
        std::uint32_t seq; // last number given (0 before the first)
        PerIoContext* ring[kUdpRingSlots];
        std::uint32_t topSlot;
        std::uint64_t heartbeatDue;
    };

    Destination* FindByPort(std::uint16_t port);
    void ReleaseRings();
    // One datagram of the budget for resend requests and answers; the caller holds mLock.
    bool TakeAskedBudget();

    std::vector<std::uint16_t> mDestinationPorts;
    std::vector<Destination> mDestinations;
    cPeerNetworks mDestinationHosts; // the hosts the send address reaches: the only ones a ring is resent to
    const std::uint16_t mOriginPort;
    const bool mHeartbeats;
    sockaddr_in mSendAddress{};
    sockaddr_in mOrigin{};
    std::mutex mReceiverLock; // held while a datagram is handed to the receiver, so it cannot go meanwhile
    cRecver* mReceiver = nullptr;
    std::atomic<std::uint32_t> mPassPeriodMs{16};
    std::uint64_t mAskedSecond = 0; // start of the budget's current second
    std::uint32_t mAskedInSecond = 0;
    NetLogSink mLog;
    cLinkTrace mTrace;
};

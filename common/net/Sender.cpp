/*
 * Numbers outgoing datagrams per destination port, queues them, and moves each one into its
 * destination's ring when its send completes, so that a later resend request can be answered from
 * there. Datagrams arriving at this socket are either such requests or are passed to the attached
 * receiver. Initialize builds the destination table that sending needs, and the backend thread
 * adds heartbeats and flushes the queue. Numbering, rings and the resend budget share mLock, which
 * nested calls take again and so must stay re-entrant; the receiver pointer has its own lock.
 */
#include "common/net/Sender.h"

#include <chrono>
#include <cstring>

#include "common/Clock.h"
#include "common/net/LinkSeq.h"
#include "common/net/NetAddress.h"
#include "common/net/Recver.h"

namespace
{
// `internal` mark of a resend answer: sent, never kept in a ring.
constexpr std::uint32_t kResendAnswer = 1;
} // namespace

cSender::cSender(std::vector<std::uint16_t> destinationPorts, std::uint16_t originPort, bool heartbeats)
    : mDestinationPorts(std::move(destinationPorts)), mOriginPort(originPort), mHeartbeats(heartbeats)
{
}

cSender::~cSender()
{
    Shutdown(~0u);
}

bool cSender::Initialize(const char* sendAddress, const char* recvAddress, std::uint32_t threadsPerProcessor,
                         std::uint32_t ioBufferSize)
{
    // A receiver attached earlier has already stored its port here; it is saved because mOrigin is
    // resolved anew, and put back when no fixed port was given.
    const std::uint16_t attachedPort = mOrigin.sin_port;
    if (!ResolveIpv4(sendAddress, mSendAddress) || !ResolveIpv4(recvAddress, mOrigin))
        return false;
    mOrigin.sin_port = mOriginPort ? htons(mOriginPort) : attachedPort;
    {
        cCSLock lock(mLock);
        // Fresh entries have empty rings, seq 0 and heartbeatDue 0, so with heartbeats on the
        // first backend pass sends one to each destination.
        mDestinations.assign(mDestinationPorts.size(), Destination{});
        for (std::size_t i = 0; i < mDestinationPorts.size(); ++i)
        {
            mDestinations[i].addr = mSendAddress;
            mDestinations[i].addr.sin_port = htons(mDestinationPorts[i]);
        }
    }
    mDestinationHosts = cPeerNetworks();
    mDestinationHosts.AddHostsReachedBy(mSendAddress);
    sockaddr_in bind = mOrigin;
    // Port 0 lets the system pick a free port, so this socket does not compete for the receive
    // port.
    bind.sin_port = 0;
    SetBindAddress(bind);
    if (mPeerNetworks.Empty())
    {
        mPeerNetworks.AddNetworksOf(mOrigin);
        mPeerNetworks.AddNetworksOf(mSendAddress);
    }
    return cIocpUdpSend::Initialize(threadsPerProcessor, ioBufferSize);
}

void cSender::Shutdown(std::uint32_t waitMs)
{
    // Detaching first waits for a hand-over in progress in RecvComplete; after it, no datagram
    // reaches the receiver.
    AttachReceiver(nullptr);
    cIocpUdpSend::Shutdown(waitMs);
    ReleaseRings();
    if (const std::uint64_t dropped = GetDroppedAtStop(); dropped && mLog)
        mLog("Link: the stop dropped " + std::to_string(dropped) + " datagrams still queued");
}

void cSender::ReleaseRings()
{
    // The kept datagrams went with the context pool.
    cCSLock lock(mLock);
    mDestinations.clear();
}

void cSender::AttachReceiver(cRecver* receiver)
{
    {
        std::lock_guard lock(mReceiverLock);
        mReceiver = receiver;
    }
    // The port is read once, at this moment, so the receiver must already know it. Detaching
    // leaves the last port in place.
    if (receiver && mOriginPort == 0)
    {
        cCSLock lock(mLock);
        mOrigin.sin_port = htons(receiver->GetPort());
    }
}

sockaddr_in cSender::GetOrigin()
{
    cCSLock lock(mLock);
    return mOrigin;
}

// Takes the port in host order; the caller holds mLock for as long as it uses the pointer. With a
// duplicated port the first entry is found.
cSender::Destination* cSender::FindByPort(std::uint16_t port)
{
    for (Destination& destination : mDestinations)
        if (ntohs(destination.addr.sin_port) == port)
            return &destination;
    return nullptr;
}

char* cSender::AllocPacket(PerIoContext*& context, std::uint8_t tos, std::uint16_t destinationPort)
{
    cCSLock lock(mLock);
    Destination* destination = FindByPort(destinationPort);
    if (!destination)
        return nullptr;
    context = mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_SEND, destination->addr);
    // The number is used up here: a context that is never queued leaves a gap at the receivers.
    destination->seq = NextSeq(destination->seq);
    WriteUdpPacketHeader(context->buffer, {kUdpVerHlen, tos, kUdpHlen, destination->seq, mOrigin.sin_addr.s_addr,
                                           mOrigin.sin_port});
    context->offset = kUdpHlen;
    return context->buffer + kUdpHlen;
}

bool cSender::SetLastSeq(std::uint16_t destinationPort, std::uint32_t seq)
{
    cCSLock lock(mLock);
    Destination* destination = FindByPort(destinationPort);
    if (!destination)
        return false;
    destination->seq = seq;
    return true;
}

bool cSender::SendPacket(std::uint16_t destinationPort, std::uint8_t tos, const void* payload, std::uint16_t length)
{
    // The total must fit both the buffer and the 16-bit TLEN: with the 14-byte header, 65,521
    // payload bytes pass the second test and 65,522 fail.
    if (std::uint32_t{kUdpHlen} + length > mIoContextPool->GetBufferSize() || kUdpHlen + length > 0xFFFF)
        return false;
    // Held from numbering to queueing, so two threads cannot queue their datagrams in the opposite
    // order of their numbers.
    cCSLock lock(mLock);
    PerIoContext* context = nullptr;
    char* body = AllocPacket(context, tos, destinationPort);
    if (!body)
        return false;
    std::memcpy(body, payload, length);
    const std::uint16_t tlen = static_cast<std::uint16_t>(kUdpHlen + length);
    std::memcpy(context->buffer + offsetof(UdpPacketHeader, tlen), &tlen, sizeof(tlen));
    context->offset = tlen;
    return SendPost(context);
}

bool cSender::ReSendPost(const sockaddr_in& requester, std::uint16_t ringPort, std::uint32_t seq)
{
    cCSLock lock(mLock);
    Destination* destination = FindByPort(ringPort);
    // Anyone else in the peer networks would read back what went only to the destinations.
    if (!destination || !mDestinationHosts.Allows(requester))
        return false;
    const PerIoContext* kept = destination->ring[seq & 0xFF];
    // A slot is shared by numbers 256 apart, so the kept number must match exactly: once 556 has
    // replaced 300, a request for 300 is refused. The budget comes last, so refused requests use
    // none of it.
    if (!kept || ReadUdpPacketHeader(kept->buffer).seq != seq || !TakeAskedBudget())
        return false;
    // The kept datagram stays in its ring for further requests, so a copy travels.
    PerIoContext* copy = mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_SEND, requester);
    std::memcpy(copy->buffer, kept->buffer, kept->offset);
    copy->offset = kept->offset;
    copy->internal = kResendAnswer;
    return SendPost(copy);
}

bool cSender::RequestResend(const sockaddr_in& origin, std::uint32_t seq)
{
    cCSLock lock(mLock);
    if (!TakeAskedBudget())
        return false;
    PerIoContext* context = mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_SEND, origin);
    // SEQ carries the missing number and takes none from this sender's own counting; the origin
    // port tells the other side which ring to search.
    WriteUdpPacketHeader(context->buffer,
                         {kUdpVerHlen, kTosResend, kUdpHlen, seq, mOrigin.sin_addr.s_addr, mOrigin.sin_port});
    context->offset = kUdpHlen;
    return SendPost(context);
}

bool cSender::TakeAskedBudget()
{
    const std::uint64_t now = TickMs();
    // The period starts with the first call at least 1,000 ms after the previous start; within it
    // the 101st call gets false.
    if (now - mAskedSecond >= 1'000)
    {
        mAskedSecond = now;
        mAskedInSecond = 0;
    }
    if (mAskedInSecond >= kAskedPerSecond)
        return false;
    ++mAskedInSecond;
    return true;
}

bool cSender::SendComplete(std::uintptr_t /*key*/, PerIoContext* context, std::uint32_t /*bytes*/)
{
    cCSLock lock(mLock);
    const UdpPacketHeader header = ReadUdpPacketHeader(context->buffer);
    Destination* destination = FindByPort(ntohs(context->addr.sin_port));
    // These must not enter a ring: a request carries another program's number, and an answer may
    // go to a port that is also a destination's.
    if (header.tos == kTosResend || context->internal == kResendAnswer || !destination)
    {
        mIoContextPool->ReleaseIoContext(context);
        return true;
    }
    const std::uint32_t slot = header.seq & 0xFF;
    // From here the ring owns the context; the one it replaces, normally 256 numbers older,
    // returns to the pool.
    if (destination->ring[slot])
        mIoContextPool->ReleaseIoContext(destination->ring[slot]);
    destination->ring[slot] = context;
    destination->topSlot = std::max(destination->topSlot, slot);
    // A heartbeat's deadline was set when it was queued.
    if (header.tos != kTosHeartbeat)
        destination->heartbeatDue = TickMs() + kHeartbeatMs;
    return true;
}

bool cSender::RecvComplete(std::uintptr_t /*key*/, PerIoContext* context, std::uint32_t bytes)
{
    context->offset = bytes;
    UdpPacketHeader header;
    const bool wellFormed = ReadWholeDatagram(context->buffer, bytes, header) && header.verHlen == kUdpVerHlen;
    if (wellFormed && header.tos == kTosResend)
    {
        // Answered only to the request's actual source, never to an address named inside it.
        mTrace.Received(context->addr, context->buffer, bytes);
        mTrace.Resent(header.seq, ReSendPost(context->addr, ntohs(header.originPort), header.seq));
    }
    else if (wellFormed)
    {
        std::lock_guard lock(mReceiverLock);
        if (mReceiver)
            mReceiver->QueueDatagram(context->buffer, bytes, context->addr);
    }
    // The buffer is only lent to the calls above; a new receive is then posted to replace this
    // one.
    mIoContextPool->ReleaseIoContext(context);
    return Receive(0, mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_RECV));
}

void cSender::BackendThread()
{
    while (!mStop)
    {
        const auto started = std::chrono::steady_clock::now();
        const std::uint64_t now = TickMs();
        if (mHeartbeats)
        {
            cCSLock lock(mLock);
            for (Destination& destination : mDestinations)
            {
                if (destination.heartbeatDue >= now)
                    continue;
                PerIoContext* context = nullptr;
                AllocPacket(context, kTosHeartbeat, ntohs(destination.addr.sin_port));
                SendPost(context);
                // Set at queueing, not at completion, or each pass until then would queue another
                // heartbeat. One queued at 5,000 is due at 6,000; a message completing at 5,400
                // moves that to 6,400.
                destination.heartbeatDue = now + kHeartbeatMs;
            }
        }
        FlushSendQueue();
        const auto period = std::chrono::milliseconds(mPassPeriodMs.load());
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // Sleeps only the rest of the period: 11 ms after a 5 ms pass of 16, none after a 20 ms
        // one.
        if (elapsed < period)
            std::this_thread::sleep_for(period - elapsed);
    }
    // Takes along what was queued after the last pass's flush.
    FlushSendQueue();
}

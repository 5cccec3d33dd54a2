/*
 * Turns log texts into numbered UDP datagrams and queues them on the sender of the base class.
 * Initialize resolves the address once, starts the base and only then publishes the object in
 * gInstance, so Instance() does not hand out a sender that failed to start. LogText builds header
 * and payload directly in a pooled context and posts it. Shutdown withdraws the pointer before the
 * base stops.
 */
#include "AgentDemon/AgentUdpSend.h"

#include <algorithm>
#include <cstring>

#include "common/log/LogRecordMaker.h"
#include "common/log/LogTimestampNow.h"
#include "common/net/NetAddress.h"
#include "common/net/UdpPacketHeader.h"

namespace
{
std::atomic<AgentUdpSend*> gInstance{nullptr};

constexpr std::uint8_t kTosLogRecord = 9;
} // namespace

AgentUdpSend::AgentUdpSend(std::string serviceName, std::string hostName)
    : mServiceName(std::move(serviceName)), mHostName(std::move(hostName))
{
}

AgentUdpSend::~AgentUdpSend() { Shutdown(~0u); }

AgentUdpSend* AgentUdpSend::Instance() { return gInstance.load(); }

bool AgentUdpSend::Initialize(const std::string& broadcastAddress, std::uint16_t loginPort, std::uint16_t gamePort,
                              std::uint16_t logPort, std::uint32_t threadsPerProcessor, std::uint32_t ioBufferSize)
{
    sockaddr_in address{};
    if (!ResolveIpv4(broadcastAddress.c_str(), address))
        return false;
    const std::uint16_t ports[eDEST_COUNT] = {loginPort, gamePort, logPort};
    for (int i = 0; i < eDEST_COUNT; ++i)
    {
        mDestinations[i].address = address;
        mDestinations[i].address.sin_port = htons(ports[i]);
        mDestinations[i].seq = 0;
    }
    if (!cIocpUdpSend::Initialize(threadsPerProcessor, ioBufferSize))
        return false;
    gInstance = this;
    return true;
}

void AgentUdpSend::Shutdown(std::uint32_t waitMs)
{
    AgentUdpSend* self = this;
    // Clears the pointer only if it still names this object, so shutting down one sender does not
    // unregister another. A failed exchange overwrites its first argument, hence the local copy of
    // `this`.
    gInstance.compare_exchange_strong(self, nullptr);
    cIocpUdpSend::Shutdown(waitMs);
}

bool AgentUdpSend::LogText(const std::string& message)
{
    // Held through the post, so concurrent callers cannot mix up the order of sequence numbers and
    // posts.
    cCSLock lock(mLock);
    if (!mRunning || !mIoContextPool)
        return false;
    sDestination& destination = mDestinations[eDEST_LOG];
    PerIoContext* context = mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_SEND, destination.address);
    // A text longer than the datagram can hold is cut.
    const std::string payload =
        LogPayload(MakeLogRecord<eLOG_KIND_SERVER>({LogTimestampNow(), mServiceName, 0, 0, mHostName}), message,
                   std::min<std::size_t>(context->length, 0xFFFF) - kUdpHlen);
    // Fits 16 bits because the payload's limit is at most 0xFFFF less the header.
    const std::uint16_t tlen = static_cast<std::uint16_t>(kUdpHlen + payload.size());

    // Incremented before use: the first datagram after Initialize carries number 1.
    WriteUdpPacketHeader(context->buffer, UdpPacketHeader{kUdpVerHlen, kTosLogRecord, tlen, ++destination.seq, 0, 0});
    std::memcpy(context->buffer + kUdpHlen, payload.data(), payload.size());
    context->offset = tlen;
    return SendPost(context);
}

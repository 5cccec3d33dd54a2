/*
 * Sends datagrams from a paced queue. SendPost only enqueues; the backend thread swaps the double
 * queue, hands each context to SendExec, and the socket's completion comes back through Dispatch
 * to SendComplete, which returns the context to the pool. Shutdown sets a deadline in mStopBy
 * before the stop flag rises, and the remaining flushes keep to it.
 */
#include "common/net/IocpUdpSend.h"

#include <algorithm>
#include <chrono>

#include <asio.hpp>

#include "common/Clock.h"

namespace
{
constexpr int kSendBuffer = 65'536;
constexpr auto kFlushPeriod = std::chrono::milliseconds(50);
} // namespace

cIocpUdpSend::cIocpUdpSend()
{
    // Without SetBindAddress the rest stays zero, so the socket binds to any local address and a
    // port the system picks.
    mBindAddress.sin_family = AF_INET;
}

cIocpUdpSend::~cIocpUdpSend()
{
    cIocpUdpSend::Shutdown(~0u);
}

bool cIocpUdpSend::Initialize(std::uint32_t threadsPerProcessor, std::uint32_t ioBufferSize)
{
    if (!Open(threadsPerProcessor, ioBufferSize, [this] { WorkerThread(); }))
        return false;
    if (mPeerNetworks.Empty())
        mPeerNetworks.AddNetworksOf(mBindAddress);
    cDatagramSocket::Options options;
    options.broadcast = true;
    options.sendBuffer = kSendBuffer;
    if (!OpenSocket(mBindAddress, options))
        return false;
    Start([this](std::uintptr_t key, PerIoContext* context, bool ok,
                 std::uint32_t bytes) { Dispatch(key, context, ok, bytes); },
          [this] { BackendThread(); });
    return true;
}

void cIocpUdpSend::Shutdown(std::uint32_t waitMs)
{
    // Set before Close raises the stop flag, which the flush reads first.
    mDroppedAtStop = 0;
    // The cap matters for the destructor, whose ~0u would otherwise mean a wait of some 49 days;
    // it becomes 10,000 ms.
    mStopBy = TickMs() + std::min(waitMs, kStopDrainMs);
    Close();
}

sockaddr_in cIocpUdpSend::GetSourceAddress() const
{
    sockaddr_in source = mSocket.LocalAddress();
    if (source.sin_addr.s_addr == 0)
        source.sin_addr = mBindAddress.sin_addr;
    return source;
}

bool cIocpUdpSend::RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t /*bytes*/)
{
    mIoContextPool->ReleaseIoContext(context);
    // Posts a fresh receive; without it the sender would take no further datagrams on its
    // endpoint.
    return Receive(key, mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_RECV));
}

bool cIocpUdpSend::PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    Post(key, context, bytes);
    return true;
}

void cIocpUdpSend::Dispatch(std::uintptr_t key, PerIoContext* context, bool ok, std::uint32_t bytes)
{
    RouteCompletion(
        context, ok, bytes, [&] { ReceiveFailed(context); }, [&] { RecvComplete(key, context, bytes); },
        [&] { SendComplete(key, context, bytes); }, [&] { CallbackComplete(key, context, bytes); });
}

bool cIocpUdpSend::SendPost(PerIoContext* context)
{
    return Enqueue(context);
}

void cIocpUdpSend::FlushSendQueue()
{
    {
        cCSLock lock(mLock);
        // The lock covers only the swap, so the slow paced loop below works on the front half
        // without holding up SendPost.
        mQueue.Swap();
    }
    // Read once, so a SetPacing during a flush takes effect with the next one.
    const std::uint32_t pacing = mPacingMs;
    for (std::uint32_t i = 0; i < mQueue.FrontCount(); ++i)
    {
        // Checked before each datagram: with 100 in front and the time up at i = 40, 60 are added
        // to the count. It adds up because a stop can cut short both the running flush and the
        // final one.
        if (mStop && TickMs() >= mStopBy)
        {
            // The contexts go with the pool when the stop closes it.
            mDroppedAtStop += mQueue.FrontCount() - i;
            break;
        }
        SendExec(mQueue.FrontAt(i));
        // While stopping, the usual 5 ms shrink to 1 ms; a pacing of 0 stays 0 and skips the
        // sleep.
        if (const std::uint32_t pause = mStop ? std::min(pacing, kStopPacingMs) : pacing)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    mQueue.ClearFront();
}

bool cIocpUdpSend::SendExec(PerIoContext* context)
{
    cCSLock lock(mLock);
    // A context whose offset lies beyond its length, or one that finds the socket closed, is
    // posted as a completion of 0 bytes instead of being sent, so it still comes back through the
    // port.
    if (context->offset > context->length || !mSocket.IsOpen())
    {
        PostCompletion(0, context, 0);
        return false;
    }
    // From here the context belongs to the pending send until Dispatch receives it; the caller
    // must not reuse it.
    mSocket.Send(context, [this, context](const asio::error_code& error, std::size_t bytes) {
        Dispatch(0, context, !error, static_cast<std::uint32_t>(bytes));
    });
    return true;
}

bool cIocpUdpSend::SendComplete(std::uintptr_t /*key*/, PerIoContext* context, std::uint32_t /*bytes*/)
{
    mIoContextPool->ReleaseIoContext(context);
    return true;
}

bool cIocpUdpSend::CallbackComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    return SendComplete(key, context, bytes);
}

void cIocpUdpSend::WorkerThread()
{
    mPort.RunWorker();
}

void cIocpUdpSend::BackendThread()
{
    while (!mStop)
    {
        FlushSendQueue();
        std::this_thread::sleep_for(kFlushPeriod);
    }
    // Takes what was queued during the last sleep. The stop flag is already up, so the deadline
    // and the shorter pause apply.
    FlushSendQueue();
}

void cIocpUdpSend::GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    mIoContextPool->GetIoContextCount(busy, free, total);
}

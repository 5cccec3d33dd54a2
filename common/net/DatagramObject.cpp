/*
 * Passes receive results and posted work to the owner through one callback, run on the port's
 * workers. A receive that fails, comes from outside the peer networks or has a wrong link code
 * still reaches the callback, with ok false, so the owner gets its context back and can post the
 * next one. mLock keeps new receives apart from the socket's opening and closing, and producers
 * apart on the queue.
 */
#include <asio.hpp>

#include "common/net/DatagramObject.h"

#include "common/Clock.h"
#include "common/net/NetAddress.h"

bool cDatagramObject::Open(std::uint32_t threadsPerProcessor, std::uint32_t ioBufferSize,
                           const std::function<void()>& worker)
{
    mPort.Create();
    mPort.StartWorkers(cCompletionPort::WorkerCount(threadsPerProcessor), worker);
    mIoContextPool = std::make_unique<cIoContextPool>(ioBufferSize);
    mIoContextPool->SetMaxFree(kKeptFreeDatagrams);
    return mQueue.Allocate();
}

bool cDatagramObject::OpenSocket(const sockaddr_in& bindAddr, const cDatagramSocket::Options& options)
{
    cCSLock lock(mLock);
    return mSocket.Open(mPort.Context(), bindAddr, options);
}

void cDatagramObject::Start(Completion complete, const std::function<void()>& backend)
{
    // The callback is in place before the first receive goes out, as a worker may complete that
    // receive at once.
    mComplete = std::move(complete);
    mStop = false;
    mRunning = true;
    PostNewReceive();
    mBackendThread = std::thread(backend);
}

void cDatagramObject::Close()
{
    // Set before the socket closes: closing fails the outstanding receive, and ReceiveFailed would
    // otherwise post another.
    mStop = true;
    mRunning = false;
    if (mBackendThread.joinable())
        mBackendThread.join();
    {
        cCSLock lock(mLock);
        mSocket.Close();
    }
    // The workers must outlive the socket's closing to take the aborted receive; the queue and
    // pool they use go only after they are joined.
    mPort.EndWorkers();
    {
        cCSLock lock(mLock);
        mSocket.Destroy();
    }
    mQueue.Free();
    mIoContextPool.reset();
    mPort.Close();
}

bool cDatagramObject::Receive(std::uintptr_t key, PerIoContext* context)
{
    cCSLock lock(mLock);
    if (!mSocket.IsOpen())
    {
        mIoContextPool->ReleaseIoContext(context);
        return false;
    }
    mSocket.Receive(context, [this, key, context](const asio::error_code& error, std::size_t bytes, bool authentic) {
        bool ok = !error;
        // The source is checked first, so a datagram from outside the networks counts as refused
        // and not also as forged.
        if (ok && bytes > 0 && !mPeerNetworks.Allows(context->addr))
        {
            ++mRefused;
            ok = false;
        }
        else if (ok && !authentic)
        {
            Forged(context->addr);
            ok = false;
        }
        mComplete(key, context, ok, static_cast<std::uint32_t>(bytes));
    });
    return true;
}

void cDatagramObject::SetLinkKey(std::shared_ptr<const cLinkKey> key, NetLogSink log)
{
    mSocket.SetKey(std::move(key));
    mForgedLog = std::move(log);
}

void cDatagramObject::Forged(const sockaddr_in& source)
{
    const std::uint64_t count = ++mForged;
    if (!mForgedLog)
        return;
    const std::uint64_t now = TickMs();
    const cLineRateLimit::sHeldBack held = mForgedLines.TakeHeldBack(now);
    if (held.lines)
        mForgedLog("Link: " + std::to_string(held.lines) + " more datagrams without a valid link code, not written "
                   "one by one");
    if (mForgedLines.Allow(now))
        mForgedLog("Link: dropped a datagram from " + FormatAddress(source) + " without a valid link code (" +
                   std::to_string(count) + " in all)");
}

void cDatagramObject::ReceiveFailed(PerIoContext* context)
{
    const bool received = context->requestType == IO_REQUEST_RECV;
    mIoContextPool->ReleaseIoContext(context);
    if (received && !mStop)
        PostNewReceive();
}

void cDatagramObject::Post(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    // With bytes 0, RouteCompletion would take the failed path although ok is true.
    mPort.Post([this, key, context, bytes] { mComplete(key, context, true, bytes); });
}

bool cDatagramObject::Enqueue(PerIoContext* context)
{
    cCSLock lock(mLock);
    if (!mQueue.Push(context))
    {
        mIoContextPool->ReleaseIoContext(context);
        return false;
    }
    return true;
}

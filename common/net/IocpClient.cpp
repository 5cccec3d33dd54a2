/*
 * Carries one client TCP stream on contexts stamped with the identity of the socket they were made
 * for. Connect publishes a new socket under mLock and posts the first receive; completions then
 * arrive on worker threads and pass through Dispatch to the virtual handlers, whose receive step
 * here sends the bytes straight back. mLock guards the socket, its identity and the send queue,
 * and is taken again by nested calls, so it must be re-entrant. Initialize has to run before
 * Connect, because it makes the pool and the port's context.
 */
#include "common/net/IocpClient.h"

#include <chrono>

#include <asio.hpp>

#include "common/net/NetAddress.h"

cIocpClient::cIocpClient() = default;

cIocpClient::~cIocpClient()
{
    cIocpClient::Shutdown(~0u);
}

bool cIocpClient::Initialize(const char* host, std::uint16_t port, std::uint32_t threadsPerProcessor,
                             std::uint32_t ioBufferSize)
{
    mPort.Create();
    // The workers' socket service (with its epoll descriptors) is made now: made at the first connect, a lack of
    // descriptors would throw out of Connect instead of failing it.
    asio::ip::tcp::socket{mPort.Context()};
    mPort.StartWorkers(cCompletionPort::WorkerCount(threadsPerProcessor), [this] { WorkerThread(); });
    mIoContextPool = std::make_unique<cIoContextPool>(ioBufferSize);
    // A failure here leaves the workers running without a connect thread; Shutdown, at the latest
    // from the destructor, ends them.
    if (!ResolveIpv4(host, mTarget))
        return false;
    mTarget.sin_port = htons(port);
    mConnected = mClosing = mSpare = false;
    // Cleared before the connect thread starts, or its loop could see an old stop and return at
    // once.
    mStop = false;
    mRunning = true;
    mConnectThread = std::thread([this] { ConnectThread(); });
    return true;
}

bool cIocpClient::Shutdown(std::uint32_t /*waitMs*/)
{
    // The order matters: the connect thread goes first so that it opens no new connection, then
    // the workers, whose handlers still release contexts into the pool. The socket is freed before
    // the port whose context it uses.
    mStop = true;
    mRunning = false;
    if (mConnectThread.joinable())
        mConnectThread.join();
    mPort.EndWorkers();
    const bool closed = mIoContextPool ? CloseSocket() : true;
    mSocket.reset();
    mIoContextPool.reset();
    mPort.Close();
    return closed;
}

void cIocpClient::ConnectThread()
{
    while (!mStop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void cIocpClient::WorkerThread()
{
    mPort.RunWorker();
}

bool cIocpClient::IsConnected()
{
    return mConnected && !mClosing;
}

SOCKET cIocpClient::GetSocket()
{
    cCSLock lock(mLock);
    return mSocketId;
}

bool cIocpClient::Connect(const sockaddr_in& target)
{
    auto socket = std::make_unique<asio::ip::tcp::socket>(mPort.Context());
    asio::error_code error;
    socket->connect(ToTcpEndpoint(target), error);
    // With linger at zero, closing drops unsent data and resets the connection. A failure to set
    // it fails the whole connect.
    if (!error)
        socket->set_option(asio::socket_base::linger(true, 0), error);
    if (error)
    {
        asio::error_code ignored;
        socket->close(ignored);
        mConnected = false;
        return false;
    }
    SOCKET identity;
    {
        cCSLock lock(mLock);
        CloseSocket();
        mSocket = std::move(socket);
        // Each connection gets a new number (1, then 2), so a late context of connection 1 no
        // longer matches once 2 is open.
        mSocketId = identity = ++mGeneration;
        mClosing = false;
        mConnected = true;
    }
    // Posted outside the lock: if the connection was closed meanwhile, RecvPost sees the stale
    // identity and hands the context back.
    RecvPost(0, mIoContextPool->AllocIoContext(identity, IO_REQUEST_RECV));
    return true;
}

bool cIocpClient::CloseSocket()
{
    cCSLock lock(mLock);
    if (mSocket && mSocket->is_open())
    {
        asio::error_code ignored;
        mSocket->close(ignored);
    }
    // The send in flight completes as aborted and is released by its handler; the queued ones go back now.
    for (std::size_t i = 1; i < mSendQueue.size(); ++i)
        mIoContextPool->ReleaseIoContext(mSendQueue[i]);
    mSendQueue.clear();
    // The closed socket object stays in mSocket, so it is this identity that makes SendExec and
    // RecvPost turn contexts away.
    mSocketId = INVALID_SOCKET;
    mConnected = mClosing = mSpare = false;
    return true;
}

bool cIocpClient::PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    mPort.Post([this, key, context, bytes] { Dispatch(key, context, true, bytes); });
    return true;
}

bool cIocpClient::PostContext(std::uintptr_t key, PerIoContext* context)
{
    return PostCompletion(key, context, context->offset);
}

void cIocpClient::Dispatch(std::uintptr_t key, PerIoContext* context, bool ok, std::uint32_t bytes)
{
    RouteCompletion(
        context, ok, bytes, [&] { Close(key, context); }, [&] { RecvComplete(key, context, bytes); },
        [&] { SendComplete(key, context, bytes); }, [&] { CallbackComplete(key, context, bytes); });
}

bool cIocpClient::SendExec(std::uintptr_t key, PerIoContext* context)
{
    cCSLock lock(mLock);
    if (!mSocket || context->socket != mSocketId || context->offset > context->length)
    {
        // The refused context comes back through the port with 0 bytes, so the caller must not
        // release it.
        PostCompletion(key, context, 0);
        return false;
    }
    // Sends go out one after another, as overlapped sends on one socket do.
    mSendQueue.push_back(context);
    if (mSendQueue.size() == 1)
        StartSend();
    return true;
}

void cIocpClient::StartSend()
{
    // One write at a time, continued under the lock after a partial one; `internal` counts the bytes written.
    PerIoContext* context = mSendQueue.front();
    mSocket->async_write_some(
        asio::buffer(context->buffer + context->internal, context->offset - context->internal),
        [this, context](const asio::error_code& error, std::size_t bytes) { SendDone(context, error, bytes); });
}

void cIocpClient::SendDone(PerIoContext* context, const asio::error_code& error, std::size_t bytes)
{
    std::deque<PerIoContext*> failed;
    bool ok = !error;
    {
        cCSLock lock(mLock);
        // After CloseSocket the context is no longer in front; its late completion must not touch
        // a newer connection's queue.
        if (!mSendQueue.empty() && mSendQueue.front() == context)
        {
            ok = ok && context->socket == mSocketId;
            if (ok)
            {
                // Of 1000 bytes, a first write of 600 leaves `internal` at 600, and StartSend
                // continues with the other 400.
                context->internal += static_cast<std::uint32_t>(bytes);
                if (context->internal < context->offset)
                {
                    StartSend();
                    return;
                }
            }
            mSendQueue.pop_front();
            if (!ok)
                failed.swap(mSendQueue);
            else if (!mSendQueue.empty())
                StartSend();
        }
    }
    // Handlers run after the lock is released. A finished send reports its full length, not the
    // size of its last partial write.
    Dispatch(0, context, ok, ok ? context->offset : static_cast<std::uint32_t>(bytes));
    for (PerIoContext* queued : failed)
        Dispatch(0, queued, false, 0);
}

bool cIocpClient::RecvPost(std::uintptr_t key, PerIoContext* context)
{
    cCSLock lock(mLock);
    if (!mSocket || context->socket != mSocketId)
    {
        PostCompletion(key, context, 0);
        return false;
    }
    // Receives behind the bytes already held: with `offset` 100 and `length` 4096, at most 3996
    // more fit.
    mSocket->async_receive(asio::buffer(context->buffer + context->offset, context->length - context->offset),
                           [this, key, context](const asio::error_code& error, std::size_t bytes) {
                               Dispatch(key, context, !error, static_cast<std::uint32_t>(bytes));
                           });
    return true;
}

void cIocpClient::Close(std::uintptr_t /*key*/, PerIoContext* context)
{
    cCSLock lock(mLock);
    // Only a context of the current connection may close it; a stale one is merely released below.
    if (context->socket == mSocketId && mSocketId != INVALID_SOCKET && !mClosing)
    {
        asio::error_code ignored;
        mSocket->shutdown(asio::socket_base::shutdown_both, ignored);
        mClosing = true;
        CloseSocket();
    }
    mIoContextPool->ReleaseIoContext(context);
}

bool cIocpClient::SendComplete(std::uintptr_t /*key*/, PerIoContext* context, std::uint32_t /*bytes*/)
{
    mIoContextPool->ReleaseIoContext(context);
    return true;
}

bool cIocpClient::CallbackComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    return SendComplete(key, context, bytes);
}

bool cIocpClient::RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    cCSLock lock(mLock);
    // Read first, since SendExec takes the context over.
    const SOCKET socket = context->socket;
    context->offset = bytes;
    context->requestType = IO_REQUEST_SEND;
    if (!SendExec(key, context))
        return false;
    return RecvPost(key, mIoContextPool->AllocIoContext(socket, IO_REQUEST_RECV));
}

void cIocpClient::GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    mIoContextPool->GetIoContextCount(busy, free, total);
}

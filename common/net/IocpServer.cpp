#include "common/net/IocpServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <asio.hpp>

#include "common/Clock.h"
#include "common/LineRateLimit.h"
#include "common/net/FrameSplitter.h"
#include "common/net/NetAddress.h"

namespace
{
constexpr auto kBackendPeriod = std::chrono::milliseconds(10);
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(10);
constexpr std::uint32_t kKeptFreeContexts = 256; // beyond these, released contexts give their buffers back
constexpr std::uint64_t kLimitLineMs = 1000;
// Lines about peers that send faster than their frames are handled: a few a second for every server of the
// process, the rest counted into the next line.
cLineRateLimit gOverrunLines(5, 1000);
// Asked of the listen queue; the system caps it (net.core.somaxconn). A burst waits there, not in dropped SYNs.
constexpr int kListenBacklog = 65535;
} // namespace

cIocpServer::cIocpServer() = default;

cIocpServer::~cIocpServer()
{
    cIocpServer::Shutdown(~0u);
}

bool cIocpServer::Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                             std::uint32_t ioBufferSize)
{
    mPort.Create();
    // The workers' socket service (with its epoll descriptors) is made now: made at the first accept, a lack of
    // descriptors would throw on the accept thread.
    asio::ip::tcp::socket{mPort.Context()};
    ReserveSocketStates();
    mPort.StartWorkers(cCompletionPort::WorkerCount(threadsPerProcessor), [this] { WorkerThread(); });
    mSocketContextPool = std::make_unique<cSocketContextPool>(&mLock, mRecvBlockSize);
    // Closed connections keep their records until the next pass releases them: room for one limit's worth.
    mSocketContextPool->SetMaxRecords(2 * mMaxConnections);
    mSocketContextPool->SetMaxFreeRecords(mKeptFreeRecords);
    mIoContextPool = std::make_unique<cIoContextPool>(ioBufferSize);
    mIoContextPool->SetMaxFree(kKeptFreeContexts);
    if (!mSendQueue.Allocate())
        return false;

    sockaddr_in listenAddr{};
    if (!ParseIpv4(address, listenAddr) && !LocalHostAddress(listenAddr))
        return false;
    listenAddr.sin_port = htons(port);

    mAcceptIo = std::make_unique<asio::io_context>();
    mAcceptor = std::make_unique<asio::ip::tcp::acceptor>(*mAcceptIo);
    mAcceptRetry = std::make_unique<asio::steady_timer>(*mAcceptIo);
    asio::error_code error;
    mAcceptor->open(asio::ip::tcp::v4(), error);
    if (error)
        return false;
    // Lets a restarted server bind while connections of its previous run linger in TIME_WAIT.
    mAcceptor->set_option(asio::socket_base::reuse_address(true), error);
    mAcceptor->bind(ToTcpEndpoint(listenAddr), error);
    if (error)
        return false;
    mAcceptor->listen(kListenBacklog, error);
    if (error)
        return false;
    // The accept round takes what is waiting without blocking; the asynchronous accept is not affected.
    mAcceptor->non_blocking(true, error);
    if (error)
        return false;
    mAcceptor->set_option(asio::ip::tcp::no_delay(true), error);
    mAcceptor->set_option(asio::socket_base::linger(true, 0), error);
    mListenAddr = listenAddr;
    mListenPort = mAcceptor->local_endpoint(error).port();

    mStop = false;
    mRunning = true;
    mAcceptThread = std::thread([this] { AcceptThread(); });
    mBackendThread = std::thread([this] { BackendThread(); });
    return true;
}

void cIocpServer::Shutdown(std::uint32_t /*waitMs*/)
{
    mStop = true;
    mRunning = false;
    // Threads are joined without a limit: a Linux thread cannot be terminated from outside.
    if (mBackendThread.joinable())
        mBackendThread.join();
    if (mAcceptIo)
    {
        asio::post(*mAcceptIo, [this] {
            asio::error_code ignored;
            mAcceptor->close(ignored);
            mAcceptRetry->cancel();
        });
        if (mAcceptThread.joinable())
            mAcceptThread.join();
        mAcceptRetry.reset();
        mAcceptor.reset();
        mAcceptIo.reset();
    }
    mPort.EndWorkers();
    mSendQueue.Free();
    mSocketContextPool.reset();
    mIoContextPool.reset();
    mPort.Close();
}

void cIocpServer::ReserveSocketStates()
{
    // Sockets open all at once each make a state record; closed, the records wait for the next sockets. A socket
    // the system refuses (descriptors run out) ends the reservation early.
    const std::uint32_t count = std::min(mReservedSocketStates, kMaxReservedSocketStates);
    std::vector<asio::ip::tcp::socket> sockets;
    sockets.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        asio::error_code error;
        sockets.emplace_back(mPort.Context()).open(asio::ip::tcp::v4(), error);
        if (error)
            break;
    }
}

void cIocpServer::AcceptThread()
{
    ArmAccept();
    mAcceptIo->run();
}

void cIocpServer::ArmAccept()
{
    mAcceptor->async_accept(mPort.Context(), [this](const asio::error_code& error, asio::ip::tcp::socket stream) {
        if (error == asio::error::operation_aborted || mStop || !mAcceptor->is_open())
            return;
        if (!error)
        {
            AcceptRound(std::move(stream));
            ArmAccept();
            return;
        }
        // Out of descriptors or memory: the connection stays queued, so accepting again at once would spin.
        ++mAcceptFailures;
        mAcceptRetry->expires_after(kAcceptRetryPause);
        mAcceptRetry->async_wait([this](const asio::error_code& waitError) {
            if (!waitError && !mStop && mAcceptor->is_open())
                ArmAccept();
        });
    });
}

void cIocpServer::AcceptRound(asio::ip::tcp::socket&& first)
{
    std::vector<asio::ip::tcp::socket> round;
    round.push_back(std::move(first));
    // Until the queue is empty (or an error the next asynchronous accept meets again and handles).
    while (round.size() < kAcceptBatch)
    {
        asio::ip::tcp::socket next(mPort.Context());
        asio::error_code error;
        mAcceptor->accept(next, error);
        if (error)
            break;
        round.push_back(std::move(next));
    }
    ++mAcceptRounds;
    cCSLock lock(mLock);
    for (asio::ip::tcp::socket& stream : round)
        AcceptOne(std::move(stream));
}

void cIocpServer::AcceptOne(asio::ip::tcp::socket&& stream)
{
    asio::error_code error;
    const asio::ip::tcp::endpoint peer = stream.remote_endpoint(error);
    if (error)
        return;
    stream.set_option(asio::ip::tcp::no_delay(true), error);
    // A direct write must never wait for the peer (overlapped operations do not depend on this mode).
    stream.non_blocking(true, error);
    const sockaddr_in peerAddr = ToSockaddr(peer.address().to_v4(), peer.port());

    cCSLock lock(mLock);
    PerSocketContext* connection = nullptr;
    {
        cCSLock net(mNetLock);
        const std::uint64_t now = TickMs();
        if (mMaxPerAddress && mSocketContextPool->OpenFrom(peerAddr) >= mMaxPerAddress)
            CountAtLimit(eLimitCount::ADDRESS);
        else if (!mMaxConnections || MakeRoom())
            connection = mSocketContextPool->AllocSocketContext(
                std::move(stream), peerAddr, now + (mAdmissionMs ? std::min(mAdmissionMs, kKeepAliveMs) : kKeepAliveMs));
        if (connection)
            connection->admitBy = mAdmissionMs ? now + mAdmissionMs : 0;
    }
    if (!connection)
    {
        // No record: this one socket is reset and accepting goes on.
        stream.set_option(asio::socket_base::linger(true, 0), error);
        stream.close(error);
        return;
    }
    if (!AcceptComplete(connection))
    {
        cCSLock net(mNetLock);
        mSocketContextPool->ReleaseSocketContext(connection);
        return;
    }
    if (!RecvPost(mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_RECV)))
        CloseSocket(connection);
}

bool cIocpServer::Unadmitted(const PerSocketContext* connection) const
{
    return mAdmissionMs ? !(connection->flags & SOCKET_FLAG_ADMITTED) : connection->recvSeq == 0;
}

void cIocpServer::Admit(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    // I/O threads move the deadline under the network lock alone.
    cCSLock net(mNetLock);
    if (connection->flags & SOCKET_FLAG_ADMITTED)
        return;
    connection->flags |= SOCKET_FLAG_ADMITTED;
    connection->admitBy = 0;
    // From here it lives on its keep-alives: a full period, whatever was left of the window.
    connection->timeout = TickMs() + kKeepAliveMs;
    connection->netEvent.store(true, std::memory_order_release);
}

bool cIocpServer::MakeRoom()
{
    std::uint32_t busy = 0, free = 0, total = 0;
    mSocketContextPool->GetSocketContextCount(busy, free, total);
    if (busy < mMaxConnections)
        return true; // closing ones included: no walk needed
    std::uint32_t open = 0;
    PerSocketContext* oldestUnadmitted = nullptr;
    // The busy list holds the newest first.
    for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection; connection = connection->next)
    {
        if (connection->flags & SOCKET_FLAG_CLOSING)
            continue;
        ++open;
        if (Unadmitted(connection))
            oldestUnadmitted = connection;
    }
    if (open < mMaxConnections)
        return true;
    CountAtLimit(oldestUnadmitted ? eLimitCount::CLOSED : eLimitCount::REFUSED);
    if (!oldestUnadmitted)
        return false;
    // A silent one is released at once, not at the next pass: a burst must not fill the pool with records waiting
    // for it. Nothing of it is in use: no frame came, and its late completions find another identity. One that
    // spoke may have work in flight for its record: it closes the usual way.
    if (oldestUnadmitted->recvSeq == 0)
        mSocketContextPool->ReleaseSocketContext(oldestUnadmitted);
    else
        CloseSocket(oldestUnadmitted);
    return true;
}

void cIocpServer::CountAtLimit(eLimitCount what)
{
    ++(what == eLimitCount::CLOSED ? mLimitClosed : what == eLimitCount::REFUSED ? mLimitRefused : mAddressRefused);
    const std::uint64_t now = TickMs();
    if (now < mLimitLineDue)
        return;
    LogLine("cIocpServer::AcceptThread - " + std::to_string(mMaxConnections) + " connections: " +
            std::to_string(mLimitClosed) + " silent ones closed and " + std::to_string(mLimitRefused) +
            " new ones refused since the last line." +
            (mAddressRefused ? " " + std::to_string(mAddressRefused) + " refused for the limit of " +
                                   std::to_string(mMaxPerAddress) + " from one address."
                             : std::string()));
    mLimitClosed = mLimitRefused = mAddressRefused = 0;
    mLimitLineDue = now + kLimitLineMs;
}

void cIocpServer::WorkerThread()
{
    mPort.RunWorker();
}

void cIocpServer::Dispatch(PerSocketContext* key, PerIoContext* context, bool ok, std::uint32_t bytes)
{
    RouteCompletion(
        context, ok, bytes, [&] { Close(key, context); }, [&] { RecvComplete(key, context, bytes); },
        [&] { SendComplete(key, context, bytes); }, [&] { CallbackComplete(key, context, bytes); });
}

void cIocpServer::BackendThread()
{
    while (!mStop)
    {
        {
            cCSLock lock(mLock);
            const std::uint64_t now = TickMs();
            PerSocketContext* connection = mSocketContextPool->GetBusyHead();
            while (connection)
            {
                PerSocketContext* next = connection->next;
                if (connection->flags & SOCKET_FLAG_CLOSING)
                    connection->flags |= SOCKET_FLAG_RELEASE;
                else if (now > connection->timeout)
                    PostCompletion(connection, mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_POSTED), 0);
                if (connection->flags & SOCKET_FLAG_RELEASE)
                {
                    cCSLock net(mNetLock);
                    mSocketContextPool->ReleaseSocketContext(connection);
                }
                connection = next;
            }
        }
        FlushSendQueue();
        std::this_thread::sleep_for(kBackendPeriod);
    }
}

bool cIocpServer::PostCompletion(PerSocketContext* key, PerIoContext* context, std::uint32_t bytes)
{
    mPort.Post([this, key, context, bytes, hold = cRecordHold(key)] { Dispatch(key, context, true, bytes); });
    return true;
}

bool cIocpServer::SendPost(PerIoContext* context)
{
    cCSLock lock(mLock);
    if (context->offset > mIoContextPool->GetBufferSize())
        throw "Error cIocpServer::SendPost:Exceed the length of the buffer used.";
    if (!mSendQueue.Push(context))
    {
        mIoContextPool->ReleaseIoContext(context);
        return false;
    }
    return true;
}

void cIocpServer::FlushSendQueue()
{
    {
        cCSLock lock(mLock);
        mSendQueue.Swap();
    }
    for (std::uint32_t i = 0; i < mSendQueue.FrontCount(); ++i)
        SendExec(mSendQueue.FrontAt(i));
    mSendQueue.ClearFront();
}

bool cIocpServer::SendExec(PerIoContext* context)
{
    PerSocketContext* connection = nullptr;
    {
        cCSLock lock(mLock);
        connection = mSocketContextPool->FindBySocket(context->socket);
        if (!connection)
        {
            mIoContextPool->ReleaseIoContext(context);
            return false;
        }
        connection->sendLock.lock();
        if (connection->sending)
        {
            // Behind the send in flight only the bytes wait, in a bounded store: a peer that never reads cannot
            // make the server hold a context buffer per reply.
            const bool queued = AppendUnsent(connection, context->buffer, context->offset);
            connection->sendLock.unlock();
            mIoContextPool->ReleaseIoContext(context);
            if (!queued)
                CloseOverLimit(connection);
            return queued;
        }
    }
    // The server lock was needed only to find the connection: the socket is written under the connection's own
    // send lock, so flushes and workers do not queue behind each other's sends.
    std::unique_lock send(connection->sendLock, std::adopt_lock);
    connection->sending = context;
    WriteSending(connection, send);
    return true;
}

bool cIocpServer::AppendUnsent(PerSocketContext* connection, const char* bytes, std::uint32_t length)
{
    return connection->unsent.Append(bytes, length, mMaxUnsent);
}

void cIocpServer::CloseOverLimit(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    if (connection->flags & SOCKET_FLAG_CLOSING)
        return;
    EndStream(connection);
    LogLine("cIocpServer::SendExec - " + FormatAddress(connection->addr) + " has more than " +
            std::to_string(mMaxUnsent) + " bytes of output waiting; the connection is closed.");
}

bool cIocpServer::QueueOutput(PerSocketContext* connection, cFrameOutput& output, std::size_t budget)
{
    // Only the waiting output's lock: a write or read in flight on the socket does not hold the caller up. The
    // write posted after this finds the output, or the write in flight takes it when it ends.
    const bool queued = connection->unsent.Splice(output, budget, mMaxUnsent);
    if (!queued)
        CloseOverLimit(connection);
    return queued;
}

void cIocpServer::PostWrites(const std::vector<QueuedOutput>& writes)
{
    // One batch per worker, so that a frame's output is written on every I/O thread. The caller wakes one of them
    // only: that one posts the other batches before it writes its own. Waking each from the caller cost it a
    // signal per worker, and on few processors a preemption by each woken worker.
    if (writes.empty())
        return;
    const std::size_t workers = std::max<std::size_t>(1, mPort.GetWorkerCount());
    const std::size_t share = (writes.size() + workers - 1) / workers;
    std::vector<std::vector<QueuedOutput>> batches;
    for (std::size_t first = 0; first < writes.size(); first += share)
        batches.emplace_back(writes.begin() + static_cast<std::ptrdiff_t>(first),
                             writes.begin() + static_cast<std::ptrdiff_t>(std::min(first + share, writes.size())));
    mPort.Post([this, batches = std::move(batches)]() mutable {
        // Which thread writes a connection does not matter for order: its bytes wait in order in its store.
        for (std::size_t i = 1; i < batches.size(); ++i)
            mPort.Post([this, batch = std::move(batches[i])] { WriteBatch(batch); });
        WriteBatch(batches.front());
    });
}

void cIocpServer::WriteBatch(const std::vector<QueuedOutput>& batch)
{
    for (const QueuedOutput& write : batch)
        WriteQueued(write.connection, write.socket);
}

void cIocpServer::WriteQueued(PerSocketContext* connection, SOCKET socket)
{
    std::unique_lock send(connection->sendLock);
    // A released or reused record, or a write already in flight (whose end takes the waiting bytes), is left.
    if (connection->socket != socket || connection->sending || connection->unsent.Empty())
        return;
    const int error = WriteGathered(connection);
    send.unlock();
    if (error)
        WriteFailed(connection, mIoContextPool->AllocIoContext(socket, IO_REQUEST_SEND), error);
}

int cIocpServer::WriteGathered(PerSocketContext* connection)
{
    // The segments leave the queue for the write, so that the pieces stay put while others queue more.
    thread_local std::vector<cOutputSegment> writing;
    thread_local std::vector<iovec> pieces;
    connection->unsent.TakeAll(writing);
    std::size_t first = 0; // the first segment not wholly written
    while (first < writing.size())
    {
        pieces.clear();
        std::size_t last = first;
        for (; last < writing.size() && pieces.size() + 2 <= IOV_MAX; ++last)
            writing[last].Pieces(pieces);
        msghdr message{};
        message.msg_iov = pieces.data();
        message.msg_iovlen = pieces.size();
        const ssize_t written = ::sendmsg(connection->stream->native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            const int error = errno;
            writing.clear();
            connection->unsent.Clear();
            return error;
        }
        for (std::size_t left = written < 0 ? 0 : static_cast<std::size_t>(written); first < last; ++first)
        {
            left -= writing[first].Skip(left);
            if (writing[first].Size() != 0)
                break;
        }
        if (first < last)
        {
            // The socket is full: the rest waits, ahead of what came meanwhile, until it takes more.
            connection->unsent.PutBack(writing, first);
            PerIoContext* context = mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_SEND);
            connection->sending = context;
            connection->stream->async_wait(
                asio::socket_base::wait_write,
                [this, connection, context, hold = cRecordHold(connection)](const asio::error_code& error) {
                    WriteReady(connection, context, error);
                });
            return 0;
        }
    }
    writing.clear();
    return 0;
}

void cIocpServer::WriteReady(PerSocketContext* connection, PerIoContext* context, const asio::error_code& error)
{
    int failed = error.value();
    {
        std::lock_guard send(connection->sendLock);
        const bool current = connection->socket == context->socket && connection->sending == context;
        if (current)
        {
            connection->sending = nullptr;
            if (error)
                connection->unsent.Clear();
            else
                failed = WriteGathered(connection);
        }
        else if (!error)
            failed = ECANCELED; // a released record's wait: only its context goes back
    }
    if (failed)
        WriteFailed(connection, context, failed);
    else
        mIoContextPool->ReleaseIoContext(context);
}

void cIocpServer::WriteFailed(PerSocketContext* connection, PerIoContext* context, int error)
{
    if (connection->socket == context->socket)
        SendFailed(connection, error);
    Dispatch(connection, context, false, 0);
}

void cIocpServer::WriteSending(PerSocketContext* connection, std::unique_lock<std::mutex>& send)
{
    // Sends of one connection go out one after another, as overlapped sends on one socket do. Most fit the socket's
    // buffer: written at once, they need no completion (waking a thread per send costs more than the write). The
    // rest, and every failure, goes the overlapped way.
    PerIoContext* context = connection->sending;
    for (;;)
    {
        asio::error_code error;
        const std::size_t written =
            connection->stream->write_some(asio::buffer(context->buffer, context->offset), error);
        if (error || written != context->offset)
        {
            if (!error)
                context->internal = static_cast<std::uint32_t>(written);
            StartSend(connection);
            return;
        }
        if (connection->unsent.Empty())
            break;
        FillFromUnsent(connection, context);
    }
    connection->sending = nullptr;
    send.unlock();
    Dispatch(connection, context, true, context->offset);
}

void cIocpServer::StartSend(PerSocketContext* connection)
{
    // Under the connection's send lock. One write at a time, continued after a partial one; `internal` counts the
    // bytes written.
    PerIoContext* context = connection->sending;
    connection->stream->async_write_some(
        asio::buffer(context->buffer + context->internal, context->offset - context->internal),
        [this, connection, context, hold = cRecordHold(connection)](const asio::error_code& error, std::size_t bytes) {
            SendDone(connection, context, error, bytes);
        });
}

void cIocpServer::FillFromUnsent(PerSocketContext* connection, PerIoContext* context)
{
    const auto length =
        static_cast<std::uint32_t>(connection->unsent.Take(context->buffer, mIoContextPool->GetBufferSize()));
    if (length < context->offset)
        std::memset(context->buffer + length, 0, context->offset - length); // the pool's buffers stay zero past use
    context->offset = length;
    context->internal = 0;
}

void cIocpServer::SendDone(PerSocketContext* connection, PerIoContext* context, const asio::error_code& error,
                           std::size_t bytes)
{
    {
        std::lock_guard send(connection->sendLock);
        if (connection->socket == context->socket && connection->sending == context)
        {
            if (!error)
            {
                context->internal += static_cast<std::uint32_t>(bytes);
                if (context->internal < context->offset)
                {
                    StartSend(connection);
                    return;
                }
            }
            connection->sending = nullptr;
            if (error)
                connection->unsent.Clear();
            else if (!connection->unsent.Empty())
            {
                connection->sending = mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_SEND);
                FillFromUnsent(connection, connection->sending);
                StartSend(connection);
            }
        }
    }
    if (error)
        SendFailed(connection, error.value());
    Dispatch(connection, context, !error, error ? static_cast<std::uint32_t>(bytes) : context->offset);
}

void cIocpServer::SendFailed(PerSocketContext* /*connection*/, int /*error*/) {}

bool cIocpServer::RecvPost(PerIoContext* context)
{
    cCSLock lock(mLock);
    PerSocketContext* connection = mSocketContextPool->FindBySocket(context->socket);
    if (!connection)
    {
        mIoContextPool->ReleaseIoContext(context);
        return false;
    }
    const SOCKET socket = connection->socket;
    PerIoContext* partial = context;
    if (context->offset == 0)
    {
        mIoContextPool->ReleaseIoContext(context);
        partial = nullptr;
    }
    ArmReceiveOn(connection, socket, partial, [this, connection](PerIoContext* done, bool ok, std::uint32_t bytes) {
        Dispatch(connection, done, ok, bytes);
    });
    return true;
}

void cIocpServer::CloseSocket(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    if (connection->flags & SOCKET_FLAG_CLOSING)
        return;
    asio::error_code ignored;
    connection->stream->shutdown(asio::socket_base::shutdown_receive, ignored);
    connection->flags |= SOCKET_FLAG_CLOSING;
}

void cIocpServer::EndStream(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    CloseSocket(connection);
    if (connection->flags & SOCKET_FLAG_ENDED)
        return;
    connection->flags |= SOCKET_FLAG_ENDED;
    // The write in flight fails on the shut socket and gives its context back through Close.
    std::lock_guard send(connection->sendLock);
    connection->unsent.Clear();
    asio::error_code ignored;
    connection->stream->shutdown(asio::socket_base::shutdown_both, ignored);
}

void cIocpServer::Close(PerSocketContext* connection, PerIoContext* context)
{
    cCSLock lock(mLock);
    if (connection && context->socket == connection->socket)
        CloseSocket(connection);
    mIoContextPool->ReleaseIoContext(context);
}

bool cIocpServer::AcceptComplete(PerSocketContext* /*connection*/)
{
    return true;
}

bool cIocpServer::SendComplete(PerSocketContext* /*connection*/, PerIoContext* context, std::uint32_t /*bytes*/)
{
    mIoContextPool->ReleaseIoContext(context);
    return true;
}

bool cIocpServer::CallbackComplete(PerSocketContext* /*connection*/, PerIoContext* context, std::uint32_t /*bytes*/)
{
    mIoContextPool->ReleaseIoContext(context);
    return true;
}

bool cIocpServer::RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes)
{
    context->offset = bytes;
    context->requestType = IO_REQUEST_SEND;
    if (!SendPost(context))
    {
        CloseSocket(connection);
        return false;
    }
    if (!RecvPost(mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_RECV)))
    {
        CloseSocket(connection);
        return false;
    }
    return true;
}

void cIocpServer::LogLine(const std::string& line)
{
    if (mLog)
        mLog(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void cIocpServer::GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    mIoContextPool->GetIoContextCount(busy, free, total);
}

void cIocpServer::GetSocketContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    mSocketContextPool->GetSocketContextCount(busy, free, total);
}

bool cIocpServer::RecvFrames(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes,
                             const FrameHandler& handler)
{
    cCSLock lock(mLock);
    // A receive that completed just before its record was released must not reach the record's next connection.
    if (context->socket != connection->socket)
    {
        Close(connection, context);
        return false;
    }
    context->offset += bytes;
    const std::uint32_t available = context->offset;
    // A frame longer than the receive buffer could never be completed.
    const FrameSplit split = SplitFrames(context->buffer, available, context->length, connection->recvSeq,
                                         [&](char* frame, const PacketHeader& header) {
                                             return handler(connection, frame, header);
                                         });
    if (!split.kept)
    {
        Close(connection, context);
        return false;
    }
    const std::uint32_t position = split.consumed;
    if (position > 0)
    {
        // Keep the partial frame at the start of the buffer and zero what it leaves behind.
        const std::uint32_t rest = available - position;
        std::memmove(context->buffer, context->buffer + position, rest);
        std::memset(context->buffer + rest, 0, position);
        context->offset = rest;
    }
    return RecvPost(context);
}

bool cIocpServer::KeepAlive(PerSocketContext* connection, const PacketHeader& header)
{
    if (header.tlen != sizeof(PacketHeader))
        return false;
    const std::uint64_t due = TickMs() + kKeepAliveMs;
    connection->timeout = connection->admitBy ? std::min(due, connection->admitBy) : due;
    return true;
}

bool cIocpServer::BufferFrame(PerSocketContext* connection, const char* frame, std::uint16_t tlen)
{
    cCSLock lock(mLock);
    const std::uint32_t room = connection->recvSize - connection->recvOffset - connection->recvLength;
    if (tlen > room)
    {
        const std::uint64_t now = TickMs();
        if (gOverrunLines.Allow(now))
        {
            const cLineRateLimit::sHeldBack held = gOverrunLines.TakeHeldBack(now);
            LogLine("cIocpServer::RecvFrames - " + FormatAddress(connection->addr) + " sent frames faster than they " +
                    "are handled (" + std::to_string(connection->recvLength) + " bytes wait); the connection is " +
                    "closed." + (held.lines ? " " + std::to_string(held.lines) + " more since the last line." : ""));
        }
        return false;
    }
    std::memcpy(connection->recvBlock + connection->recvOffset + connection->recvLength, frame, tlen);
    connection->recvLength += tlen;
    return true;
}

bool cIocpServer::SendFrame(PerSocketContext* connection, std::uint8_t tos, const void* payload,
                            std::uint16_t payloadLength, std::uint8_t ver)
{
    const std::uint32_t total = sizeof(PacketHeader) + std::uint32_t{payloadLength};
    if (total > mIoContextPool->GetBufferSize() || total > 0xFFFF)
        return false;
    cCSLock lock(mLock);
    PerIoContext* context = mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_SEND);
    WritePacketHeader(context->buffer, ver, tos, static_cast<std::uint16_t>(total), ++connection->sendSeq);
    if (payloadLength)
        std::memcpy(context->buffer + sizeof(PacketHeader), payload, payloadLength);
    context->offset = total;
    return SendPost(context);
}

bool cIocpServer::OutputDrained(PerSocketContext* connection)
{
    std::lock_guard send(connection->sendLock);
    return connection->sending == nullptr && connection->unsent.Empty();
}

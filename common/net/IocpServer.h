#pragma once
// The listening TCP server from which each program derives its client-facing object. It owns the listen socket,
// one accept thread, worker threads on its own completion port, one backend thread, a pool of I/O contexts, a
// pool of connection records and a double send queue. It moves bytes and checks frames; the derived class
// decides what a connection means through the virtual operations.
#include <asio/error_code.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/CSLock.h"
#include "common/IoContextPool.h"
#include "common/net/CompletionPort.h"
#include "common/net/PacketHeader.h"
#include "common/net/ContextQueue.h"
#include "common/net/SocketContextPool.h"

class cIocpServer
{
public:
    // The connection record's block (the owner's per-connection record and its buffered frames).
    static constexpr std::uint32_t kRecordBlockSize = 0x10000;

    // No write is in flight on the connection and no bytes wait behind one.
    static bool OutputDrained(PerSocketContext* connection);

    cIocpServer();
    // Derived classes call Shutdown in their own destructor: the threads call their overrides.
    virtual ~cIocpServer();
    cIocpServer(const cIocpServer&) = delete;
    cIocpServer& operator=(const cIocpServer&) = delete;

    virtual bool SendExec(PerIoContext* context);
    virtual bool SendPost(PerIoContext* context);
    virtual bool RecvPost(PerIoContext* context);
    virtual void CloseSocket(PerSocketContext* connection);
    // Closes the connection and ends it for the peer at once: both directions shut and the output still waiting
    // dropped, while the record stays held until its owner releases it (a save may still need it).
    void EndStream(PerSocketContext* connection);
    virtual void Close(PerSocketContext* connection, PerIoContext* context);
    virtual bool AcceptComplete(PerSocketContext* connection);
    virtual bool SendComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes);
    virtual bool RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes);
    virtual bool CallbackComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes);
    // A socket send of the connection failed with the system's error code (errno), before its context comes back
    // through Close; nothing by default.
    virtual void SendFailed(PerSocketContext* connection, int error);
    virtual void FlushSendQueue();
    // An empty or non-IPv4 address listens on the first address of the local host; port 0 takes a free port.
    virtual bool Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                            std::uint32_t ioBufferSize);
    virtual void Shutdown(std::uint32_t waitMs);
    virtual void GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);
    virtual void GetSocketContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);
    // A completion with requestType 2 and bytes > 0 lands in CallbackComplete; 0 bytes in Close.
    virtual bool PostCompletion(PerSocketContext* key, PerIoContext* context, std::uint32_t bytes);
    virtual void AcceptThread();
    virtual void WorkerThread();
    virtual void BackendThread();

    // The port the server listens on (the one the system chose when 0 was asked for).
    std::uint16_t GetListenPort() const { return mListenPort; }
    bool IsRunning() const { return mRunning; }
    // Accepts that failed (out of descriptors and the like); each is retried after a short pause.
    std::uint64_t GetAcceptFailureCount() const { return mAcceptFailures; }
    // Accept rounds: each takes the connections already waiting (up to kAcceptBatch) under one hold of the server
    // lock, so that a connect burst does not wait for the lock once per connection.
    std::uint64_t GetAcceptRoundCount() const { return mAcceptRounds; }
    static constexpr std::size_t kAcceptBatch = 256;
    // At most this many open connections (0: no limit); set before Initialize. At the limit a new connection
    // takes the place of the oldest one that has not sent a frame yet (closed), so a burst of idle connects cannot
    // keep a real client out; when every connection has spoken, the new one is refused. Both are logged, at most
    // one line a second with the counts.
    void SetMaxConnections(std::uint32_t maxConnections) { mMaxConnections = maxConnections; }
    // A connection the owner has not admitted (Admit) within this many milliseconds of its accept is closed;
    // keep-alives do not move it past that, and at the connection limit the oldest connection not yet admitted
    // makes room first. 0 (the default): no admission, and only silent connections make room.
    void SetAdmissionWindow(std::uint64_t ms) { mAdmissionMs = ms; }
    // At most this many open connections from one address (0: no limit); more are refused, logged with the
    // other refusals. Set before Initialize.
    void SetMaxPerAddress(std::uint32_t connections) { mMaxPerAddress = connections; }
    // The peer passed the owner's check: the connection keeps its place and lives on its keep-alives from now
    // on (the first period starts here).
    void Admit(PerSocketContext* connection);
    // Released connection records kept for reuse (0: all); the others are deleted, so that a wave of connections
    // gives its records back. Set before Initialize. An owner that posts writes (PostWrites) keeps all.
    void SetKeptFreeRecords(std::uint32_t records) { mKeptFreeRecords = records; }
    // The socket service keeps a state record for every socket it ever had open at once, for good, and makes it when
    // a socket opens: made during a wave of accepts, those records lie between the connection records and pin the
    // heap's pages once the wave is gone. This many (at most kMaxReservedSocketStates) are made together at the
    // start instead, and later sockets take them. Set before Initialize; 0 (the default): none.
    void SetReservedSocketStates(std::uint32_t sockets) { mReservedSocketStates = sockets; }
    static constexpr std::uint32_t kMaxReservedSocketStates = 10'000;
    // Bytes a connection may have waiting behind its send in flight (twice the record block by default); a
    // connection whose peer does not read past it is ended (EndStream), with a log line.
    void SetMaxUnsent(std::uint32_t bytes) { mMaxUnsent = bytes; }
    // Bytes of each connection's receive block (the owner's record, then buffered frames); set before Initialize.
    // By default the record block size.
    void SetRecvBlockSize(std::uint32_t recvBlock) { mRecvBlockSize = recvBlock; }
    // Where the server's operational lines go (standard error while none is set); set before Initialize.
    void SetLog(std::function<void(const std::string&)> log) { mLog = std::move(log); }
    cIoContextPool& IoContextPool() { return *mIoContextPool; }
    cSocketContextPool& SocketContextPool() { return *mSocketContextPool; }
    cCriticalSection& Lock() { return mLock; }
    cCriticalSection& NetLock() { return mNetLock; }

    // A connection whose queued output an I/O thread is to write, and the identity it had when it was queued.
    struct QueuedOutput
    {
        PerSocketContext* connection;
        SOCKET socket;
    };
    // Hands the front of `output` (at most `budget` bytes, at least one segment) to the connection's waiting output,
    // behind the write in flight, moving its segments, not its bytes; past the output limit the connection is
    // closed, logged, and false returned.
    bool QueueOutput(PerSocketContext* connection, cFrameOutput& output, std::size_t budget);
    // The I/O threads write the queued output of these connections, one batch per thread, each connection's in one
    // vectored write; the caller makes no socket call.
    void PostWrites(const std::vector<QueuedOutput>& writes);

    // Builds one frame numbered with the connection's next sendSeq and queues it; false when it cannot be queued.
    bool SendFrame(PerSocketContext* connection, std::uint8_t tos, const void* payload, std::uint16_t payloadLength,
                   std::uint8_t ver = 1);

protected:
    // Frame handler of RecvFrames: one whole, checked frame (header included, mutable in place). Returns false to
    // close the connection.
    using FrameHandler = std::function<bool(PerSocketContext* connection, char* frame, const PacketHeader& header)>;

    // The frame layer every program's RecvComplete applies: adds the received bytes to the context, checks each
    // whole frame (HLEN 8, TLEN at least 8 and within the receive buffer, SEQ one above the last), hands it to
    // `handler`, and re-arms the receive with the partial frame that is left. Returns false when it closed.
    bool RecvFrames(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes,
                    const FrameHandler& handler);
    // Arms the connection's next receive; the caller has checked its identity (`socket`) under a lock that keeps the
    // record from being released meanwhile. A context holding a partial frame receives into it; without one the
    // connection waits for bytes holding no buffer and takes a context when they come, so an idle connection
    // costs no receive buffer. `done(context, ok, bytes)` follows, on an I/O thread, with a context naming `socket`.
    template <class Done>
    void ArmReceiveOn(PerSocketContext* connection, SOCKET socket, PerIoContext* partial, Done done)
    {
        if (partial)
        {
            connection->stream->async_receive(
                asio::buffer(partial->buffer + partial->offset, partial->length - partial->offset),
                [partial, done, hold = cRecordHold(connection)](const asio::error_code& error, std::size_t bytes) {
                    done(partial, !error, static_cast<std::uint32_t>(bytes));
                });
            return;
        }
        connection->stream->async_wait(asio::socket_base::wait_read,
                                       WaitForBytes<Done>{this, connection, socket, done, cRecordHold(connection)});
    }

    // A keep-alive frame moves the connection's deadline. It is its header alone: one carrying payload is malformed
    // and answers false, which closes the connection as any other frame error does.
    bool KeepAlive(PerSocketContext* connection, const PacketHeader& header);
    // Appends a whole frame to the connection's receive block; false when it does not fit.
    bool BufferFrame(PerSocketContext* connection, const char* frame, std::uint16_t tlen);

    cCriticalSection mLock;
    // A connection record's identity (its socket) changes under both locks, so I/O threads may check it under this
    // one alone; a server may guard more of its I/O state with it. Taken after mLock, never before.
    cCriticalSection mNetLock;
    cCompletionPort mPort;
    std::uint16_t mListenPort = 0;
    std::uint32_t mMaxConnections = 0;
    std::uint32_t mMaxPerAddress = 0;
    std::uint32_t mKeptFreeRecords = 0;
    std::uint32_t mReservedSocketStates = 0;
    std::uint64_t mAdmissionMs = 0;
    std::uint32_t mMaxUnsent = 2 * kRecordBlockSize;
    std::uint32_t mRecvBlockSize = kRecordBlockSize;
    sockaddr_in mListenAddr{};
    std::unique_ptr<cIoContextPool> mIoContextPool;
    std::unique_ptr<cSocketContextPool> mSocketContextPool;
    cContextQueue mSendQueue;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};

private:
    // The readiness handler of ArmReceiveOn: reads what came into a fresh context, under the connection's send lock
    // (which its release takes too), so a released record's next connection is never read.
    template <class Done> struct WaitForBytes
    {
        cIocpServer* server;
        PerSocketContext* connection;
        SOCKET socket;
        Done done;
        cRecordHold hold;

        void operator()(const asio::error_code& error)
        {
            PerIoContext* context = server->mIoContextPool->AllocIoContext(socket, IO_REQUEST_RECV);
            asio::error_code readError = error;
            std::size_t bytes = 0;
            {
                std::lock_guard send(connection->sendLock);
                if (connection->socket != socket)
                    readError = asio::error::operation_aborted;
                else if (!readError)
                {
                    bytes = connection->stream->receive(asio::buffer(context->buffer, context->length), 0, readError);
                    if (readError == asio::error::would_block || readError == asio::error::try_again)
                    {
                        // Woken without bytes: wait again, still holding no buffer.
                        server->mIoContextPool->ReleaseIoContext(context);
                        connection->stream->async_wait(asio::socket_base::wait_read, *this);
                        return;
                    }
                }
            }
            done(context, !readError, static_cast<std::uint32_t>(bytes));
        }
    };

    void ReserveSocketStates();
    void Dispatch(PerSocketContext* key, PerIoContext* context, bool ok, std::uint32_t bytes);
    void StartSend(PerSocketContext* connection);
    // At the connection limit: closes the oldest connection not admitted (or silent) to make room; false when
    // there is none.
    bool MakeRoom();
    // Whether the connection may give its place to a newcomer.
    bool Unadmitted(const PerSocketContext* connection) const;
    enum class eLimitCount
    {
        CLOSED,  // a connection not admitted closed for a newcomer
        REFUSED, // a newcomer refused at the connection limit
        ADDRESS, // a newcomer refused at its address's limit
    };
    void CountAtLimit(eLimitCount what);
    // Refills a send context with the next bytes of the connection's waiting output (under its send lock).
    void FillFromUnsent(PerSocketContext* connection, PerIoContext* context);
    // Under the send lock, with `sending` set: writes what the socket takes now, the rest overlapped.
    void WriteSending(PerSocketContext* connection, std::unique_lock<std::mutex>& send);
    void WriteQueued(PerSocketContext* connection, SOCKET socket);
    // Under the send lock with no write in flight: everything waiting goes out in one gathered write; what the
    // socket does not take waits for it to be writable (`sending` set meanwhile). The error of a failed write (its
    // output dropped), else 0.
    int WriteGathered(PerSocketContext* connection);
    void WriteReady(PerSocketContext* connection, PerIoContext* context, const asio::error_code& error);
    // A failed write's report: the owner's SendFailed, then the close every failed send leads to.
    void WriteFailed(PerSocketContext* connection, PerIoContext* context, int error);
    void WriteBatch(const std::vector<QueuedOutput>& batch);
    // False when the bytes would pass the output limit.
    bool AppendUnsent(PerSocketContext* connection, const char* bytes, std::uint32_t length);
    void CloseOverLimit(PerSocketContext* connection);
    void LogLine(const std::string& line);
    void SendDone(PerSocketContext* connection, PerIoContext* context, const asio::error_code& error,
                  std::size_t bytes);
    void ArmAccept();
    // The accepted connection and those waiting behind it, under one hold of the server lock.
    void AcceptRound(asio::ip::tcp::socket&& first);
    void AcceptOne(asio::ip::tcp::socket&& stream);

    // The accept thread runs its own io_context so that Shutdown can close the listen socket on that thread.
    std::unique_ptr<asio::io_context> mAcceptIo;
    std::unique_ptr<asio::ip::tcp::acceptor> mAcceptor;
    std::unique_ptr<asio::steady_timer> mAcceptRetry; // pause after a failed accept
    std::atomic<std::uint64_t> mAcceptFailures{0};
    std::atomic<std::uint64_t> mAcceptRounds{0};
    std::thread mAcceptThread;
    std::thread mBackendThread;
    std::function<void(const std::string&)> mLog;
    std::uint64_t mLimitClosed = 0;  // connections not admitted (or silent) closed at the limit since the last line
    std::uint64_t mLimitRefused = 0; // connections refused at the limit since the last line
    std::uint64_t mAddressRefused = 0; // connections refused for their address's limit since the last line
    std::uint64_t mLimitLineDue = 0;
};

#pragma once
// What the datagram receiver and sender share: the lock, the completion port with its workers, the I/O context
// pool, the double queue, one UDP socket with one receive outstanding, the peer-network filter, the link key and
// the backend thread. Each of them adds its own virtual operations on top.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "common/CSLock.h"
#include "common/IoContextPool.h"
#include "common/LineRateLimit.h"
#include "common/net/CompletionPort.h"
#include "common/net/ContextQueue.h"
#include "common/net/DatagramSocket.h"
#include "common/net/NetLog.h"
#include "common/net/PeerNetworks.h"

// Datagrams without a valid code are one log line each, at most this many in a period, the rest counted.
inline constexpr std::uint32_t kForgedLinesPerPeriod = 10;
inline constexpr std::uint64_t kForgedLinePeriodMs = 60'000;
// Free contexts kept for the next datagrams; those a burst took beyond them go back to the system.
inline constexpr std::uint32_t kKeptFreeDatagrams = 256;

class cDatagramObject
{
public:
    cIoContextPool& IoContextPool() { return *mIoContextPool; }
    // Datagrams dropped because they came from outside the peer networks.
    std::uint64_t GetRefusedCount() const { return mRefused; }
    // Set before Initialize. With a key, datagrams go out with their code and those without a valid one are
    // dropped, counted and written to `log` (a few lines a minute and a count); null keeps the link as it is.
    void SetLinkKey(std::shared_ptr<const cLinkKey> key, NetLogSink log);
    // Datagrams dropped for want of a valid code.
    std::uint64_t GetForgedCount() const { return mForged; }

protected:
    // A completion of this object: key, context, success, bytes.
    using Completion = std::function<void(std::uintptr_t key, PerIoContext* context, bool ok, std::uint32_t bytes)>;

    cDatagramObject() = default;
    ~cDatagramObject() = default;

    // Completion port and workers (each running `worker`), context pool and queues.
    bool Open(std::uint32_t threadsPerProcessor, std::uint32_t ioBufferSize, const std::function<void()>& worker);
    bool OpenSocket(const sockaddr_in& bindAddr, const cDatagramSocket::Options& options);
    // Running: the first receive goes out (its completions to `complete`) and the backend thread starts.
    void Start(Completion complete, const std::function<void()>& backend);
    // Joins the backend thread, closes the socket, ends the workers, frees the socket, queues, pool and port.
    void Close();

    // One receive into `context`; a datagram from outside the peer networks completes as failed.
    bool Receive(std::uintptr_t key, PerIoContext* context);
    // The failure path: release the context and, for a receive and unless stopping, post the next one.
    void ReceiveFailed(PerIoContext* context);
    void PostNewReceive() { Receive(0, mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_RECV)); }
    void Post(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    // Appends to the queue under the lock; when the queue is full the context is released and false returned.
    bool Enqueue(PerIoContext* context);

    cCriticalSection mLock;
    cCompletionPort mPort;
    cDatagramSocket mSocket;
    std::unique_ptr<cIoContextPool> mIoContextPool;
    cContextQueue mQueue;
    cPeerNetworks mPeerNetworks;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};

private:
    void Forged(const sockaddr_in& source);

    Completion mComplete;
    std::thread mBackendThread;
    std::atomic<std::uint64_t> mRefused{0};
    std::atomic<std::uint64_t> mForged{0};
    NetLogSink mForgedLog;
    cLineRateLimit mForgedLines{kForgedLinesPerPeriod, kForgedLinePeriodMs};
};

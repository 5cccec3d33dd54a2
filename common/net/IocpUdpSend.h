#pragma once
// The datagram sender of a server program: one UDP socket (broadcast allowed) on its own completion port with
// worker threads and a backend thread that flushes a double send queue. The socket is bound to one address
// and port of its own, so its source endpoint names exactly this program; datagrams addressed to that endpoint
// (resend requests and answers) are received on it and handed to RecvComplete.
#include <atomic>
#include <cstdint>

#include "common/net/DatagramObject.h"

// The flush's pause after each datagram: one sender puts out at most 1000 / kSendPacingMs datagrams a second.
inline constexpr std::uint32_t kSendPacingMs = 5;
// How long a stop goes on sending what is queued, and its pause after each datagram: the records of a world
// server's end phase still go out, a backlog of many minutes (a flood's resend requests, say) is dropped, and the
// program ends well within the 30 s an operator's stop waits.
inline constexpr std::uint32_t kStopDrainMs = 10'000;
inline constexpr std::uint32_t kStopPacingMs = 1;

class cIocpUdpSend : public cDatagramObject
{
public:
    cIocpUdpSend();
    // Derived classes call Shutdown in their own destructor: the threads call their overrides.
    virtual ~cIocpUdpSend();
    cIocpUdpSend(const cIocpUdpSend&) = delete;
    cIocpUdpSend& operator=(const cIocpUdpSend&) = delete;

    virtual bool SendExec(PerIoContext* context);
    virtual bool SendPost(PerIoContext* context);
    virtual void FlushSendQueue();
    virtual bool SendComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    virtual bool CallbackComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    virtual bool Initialize(std::uint32_t threadsPerProcessor, std::uint32_t ioBufferSize);
    // Sends what is queued for at most min(waitMs, kStopDrainMs) more, drops the rest and ends the threads.
    virtual void Shutdown(std::uint32_t waitMs);
    virtual void GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);
    virtual bool PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    virtual void WorkerThread();
    virtual void BackendThread();
    // A datagram addressed to this sender's own endpoint; the base drops it and receives again.
    virtual bool RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);

    // Set before Initialize: the address the socket binds (port 0: the system picks one) and the networks whose
    // datagrams it takes (empty: the network of the bind address).
    void SetBindAddress(const sockaddr_in& address) { mBindAddress = address; }
    void SetPeerNetworks(const cPeerNetworks& networks) { mPeerNetworks = networks; }
    // Milliseconds the flush waits after each datagram (kSendPacingMs; 0 sends a backlog at once).
    void SetPacing(std::uint32_t milliseconds) { mPacingMs = milliseconds; }
    // The socket's own endpoint: the source of every datagram this sender puts out.
    sockaddr_in GetSourceAddress() const;
    // Datagrams the last stop found queued after its time to send them had passed.
    std::uint64_t GetDroppedAtStop() const { return mDroppedAtStop; }

protected:
    sockaddr_in mBindAddress{};
    std::atomic<std::uint32_t> mPacingMs{kSendPacingMs};

private:
    void Dispatch(std::uintptr_t key, PerIoContext* context, bool ok, std::uint32_t bytes);

    std::atomic<std::uint64_t> mStopBy{0}; // tick after which a stopping flush sends nothing more
    std::atomic<std::uint64_t> mDroppedAtStop{0};
};

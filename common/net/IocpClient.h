#pragma once
// One outgoing TCP connection on its own completion port with its own worker threads and a connect thread. The
// base class sends and receives bytes without framing them; a derived class replaces the receive and close
// handling and runs its own reconnect loop as the connect thread. The completion key of the connection is 0.
#include <asio/error_code.hpp>
#include <asio/ip/tcp.hpp>
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

#include "common/CSLock.h"
#include "common/IoContextPool.h"
#include "common/net/CompletionPort.h"

class cIocpClient
{
public:
    cIocpClient();
    // Derived classes call Shutdown in their own destructor: the threads call their overrides.
    virtual ~cIocpClient();
    cIocpClient(const cIocpClient&) = delete;
    cIocpClient& operator=(const cIocpClient&) = delete;

    virtual bool SendExec(std::uintptr_t key, PerIoContext* context);
    virtual bool RecvPost(std::uintptr_t key, PerIoContext* context);
    virtual bool PostContext(std::uintptr_t key, PerIoContext* context);
    virtual void Close(std::uintptr_t key, PerIoContext* context);
    virtual bool SendComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    virtual bool RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    virtual bool CallbackComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    // A host that is not dotted IPv4 is resolved once, here.
    virtual bool Initialize(const char* host, std::uint16_t port, std::uint32_t threadsPerProcessor,
                            std::uint32_t ioBufferSize);
    virtual bool Shutdown(std::uint32_t waitMs);
    virtual bool IsConnected();
    virtual bool Connect(const sockaddr_in& target);
    virtual bool CloseSocket();
    virtual void GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);
    virtual bool PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    virtual void WorkerThread();
    virtual void ConnectThread();

    const sockaddr_in& GetTarget() const { return mTarget; }
    // The identity that contexts of the current connection carry in `socket`; INVALID_SOCKET when not connected.
    SOCKET GetSocket();
    cIoContextPool& IoContextPool() { return *mIoContextPool; }

protected:
    cCriticalSection mLock;
    cCompletionPort mPort;
    sockaddr_in mTarget{};
    std::unique_ptr<cIoContextPool> mIoContextPool;
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mClosing{false};
    std::atomic<bool> mSpare{false};
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};

private:
    void Dispatch(std::uintptr_t key, PerIoContext* context, bool ok, std::uint32_t bytes);
    void StartSend();
    void SendDone(PerIoContext* context, const asio::error_code& error, std::size_t bytes);

    std::unique_ptr<asio::ip::tcp::socket> mSocket;
    SOCKET mSocketId = INVALID_SOCKET;
    std::uint64_t mGeneration = 0;
    std::deque<PerIoContext*> mSendQueue; // front one in flight
    std::thread mConnectThread;
};

/*
 * Runs the receiving side of a UDP endpoint. Initialize must go in order: open the port and pool,
 * settle the address and peer networks, open the socket, then start the threads. From then on
 * completions enter through Dispatch, and RecvComplete swaps the used context for a fresh one and
 * posts it, which keeps the receive cycle going until Shutdown closes everything.
 */
#include "common/net/IocpUdpRecv.h"

#include <chrono>

#include "common/net/NetAddress.h"

namespace
{
constexpr int kReceiveBuffer = 65'536;
}

IocpUdpRecv::IocpUdpRecv() = default;

IocpUdpRecv::~IocpUdpRecv()
{
    // The qualified name runs this class's own version; a derived override is already out of reach
    // in this destructor.
    IocpUdpRecv::Shutdown(~0u);
}

bool IocpUdpRecv::Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                             std::uint32_t ioBufferSize)
{
    if (!Open(threadsPerProcessor, ioBufferSize, [this] { WorkerThread(); }))
        return false;
    if (!ResolveIpv4(address, mAddress))
        return false;
    // Runs after the address is resolved, because the default networks are derived from it.
    if (mPeerNetworks.Empty())
        mPeerNetworks.AddNetworksOf(mAddress);

    // Bound to every local address: a socket bound to a unicast address gets no broadcasts on Linux.
    sockaddr_in bindAddr{};
    bindAddr.sin_family = AF_INET;
    bindAddr.sin_port = htons(port);
    cDatagramSocket::Options options;
    options.reuseAddress = true;
    options.receiveBuffer = kReceiveBuffer;
    if (!OpenSocket(bindAddr, options))
        return false;
    // With port 0 the system picks the port, so it is read back from the bound socket. Both sides
    // are in network order, hence no conversion.
    mAddress.sin_port = mSocket.LocalAddress().sin_port;
    // Comes last: the callbacks run on other threads and may use the socket and mAddress at once.
    Start([this](std::uintptr_t key, PerIoContext* context, bool ok,
                 std::uint32_t bytes) { Dispatch(key, context, ok, bytes); },
          [this] { BackendThread(); });
    return true;
}

void IocpUdpRecv::Shutdown(std::uint32_t /*waitMs*/)
{
    Close();
}

std::uint16_t IocpUdpRecv::GetPort() const
{
    return ntohs(mAddress.sin_port);
}

bool IocpUdpRecv::RecvPost(std::uintptr_t key, PerIoContext* context)
{
    return Receive(key, context);
}

bool IocpUdpRecv::PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    Post(key, context, bytes);
    return true;
}

bool IocpUdpRecv::PostContext(std::uintptr_t key, PerIoContext* context)
{
    return PostCompletion(key, context, context->offset);
}

void IocpUdpRecv::Dispatch(std::uintptr_t key, PerIoContext* context, bool ok, std::uint32_t bytes)
{
    // The send handler is empty because this class posts no sends.
    RouteCompletion(
        context, ok, bytes, [&] { ReceiveFailed(context); }, [&] { RecvComplete(key, context, bytes); }, [] {},
        [&] { CallbackComplete(key, context, bytes); });
}

bool IocpUdpRecv::RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t /*bytes*/)
{
    // The context must not be touched after its release, so an override that wants the datagram
    // reads it before calling this.
    mIoContextPool->ReleaseIoContext(context);
    return RecvPost(key, mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_RECV));
}

bool IocpUdpRecv::CallbackComplete(std::uintptr_t /*key*/, PerIoContext* context, std::uint32_t /*bytes*/)
{
    mIoContextPool->ReleaseIoContext(context);
    return true;
}

void IocpUdpRecv::WorkerThread()
{
    mPort.RunWorker();
}

void IocpUdpRecv::BackendThread()
{
    // The base has no periodic work; its thread notices a stop after at most about 50 ms.
    while (!mStop)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void IocpUdpRecv::GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total)
{
    mIoContextPool->GetIoContextCount(busy, free, total);
}

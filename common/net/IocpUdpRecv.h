#pragma once
// The datagram receiver of a server program: a UDP socket on the program's receive port with worker threads on
// its own completion port and one backend thread. Several receivers of one port may share a host: the socket is
// bound to every local address with SO_REUSEADDR, so each of them gets every broadcast.
#include <cstdint>

#include "common/net/DatagramObject.h"

class IocpUdpRecv : public cDatagramObject
{
public:
    IocpUdpRecv();
    // Derived classes call Shutdown in their own destructor: the threads call their overrides.
    virtual ~IocpUdpRecv();
    IocpUdpRecv(const IocpUdpRecv&) = delete;
    IocpUdpRecv& operator=(const IocpUdpRecv&) = delete;

    virtual bool RecvPost(std::uintptr_t key, PerIoContext* context);
    virtual bool PostContext(std::uintptr_t key, PerIoContext* context);
    virtual bool RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    virtual bool CallbackComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    // `address` is this program's own address on the link (dotted IPv4 or a host name); port 0 takes a free port.
    virtual bool Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                            std::uint32_t ioBufferSize);
    virtual void Shutdown(std::uint32_t waitMs);
    virtual void GetIoContextCount(std::uint32_t& busy, std::uint32_t& free, std::uint32_t& total);
    virtual bool PostCompletion(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes);
    virtual void WorkerThread();
    virtual void BackendThread();

    // Datagrams from other networks are dropped. Set before Initialize; empty = the networks of `address`.
    void SetPeerNetworks(const cPeerNetworks& networks) { mPeerNetworks = networks; }
    const cPeerNetworks& GetPeerNetworks() const { return mPeerNetworks; }
    // The configured address with the bound port.
    const sockaddr_in& GetAddress() const { return mAddress; }
    std::uint16_t GetPort() const;

protected:
    sockaddr_in mAddress{};

private:
    void Dispatch(std::uintptr_t key, PerIoContext* context, bool ok, std::uint32_t bytes);
};

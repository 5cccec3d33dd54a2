#pragma once
// The agent's datagram sender: three destinations on the broadcast address (login, game and log ports), each
// numbered on its own; only the log port is ever sent to, with text log records. The agent receives no
// datagrams, so the origin fields of its headers stay zero.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "common/net/IocpUdpSend.h"

class AgentUdpSend : public cIocpUdpSend
{
public:
    AgentUdpSend(std::string serviceName, std::string hostName);
    ~AgentUdpSend() override;

    // The broadcast address may be dotted IPv4 or a host name; false when it resolves to nothing or the sender
    // cannot start. Registers the sender for AgentLog.
    bool Initialize(const std::string& broadcastAddress, std::uint16_t loginPort, std::uint16_t gamePort,
                    std::uint16_t logPort, std::uint32_t threadsPerProcessor, std::uint32_t ioBufferSize);
    void Shutdown(std::uint32_t waitMs) override;

    // Sends one text log record (kind 0); false when it cannot be queued.
    bool LogText(const std::string& message);

    // The registered sender, or null before Initialize and after Shutdown.
    static AgentUdpSend* Instance();

private:
    // The base's own start step is this class's business only: named here so that it stays hidden from callers.
    using cIocpUdpSend::Initialize;
    enum eDestination
    {
        eDEST_LOGIN,
        eDEST_GAME,
        eDEST_LOG,
        eDEST_COUNT,
    };
    struct sDestination
    {
        sockaddr_in address{};
        std::uint32_t seq = 0;
    };

    const std::string mServiceName;
    const std::string mHostName;
    sDestination mDestinations[eDEST_COUNT];
};

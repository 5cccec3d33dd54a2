#pragma once
// The console's connection layer: one TCP connection per agent, login server and world server, all driven by one
// thread's io_context. It frames what the console sends (header byte 0x81, TOS 10, frames numbered per
// connection), takes apart what it receives (TOS 2, 6 and 10 frames of at most 4,096 bytes), and runs the
// reconnect pass. It connects only to addresses inside the operators' networks.
#include <asio.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Helmdesk/ToolConnection.h"
#include "common/net/PeerNetworks.h"

// What the connections report to the console's dialog.
class iToolEvents
{
public:
    virtual ~iToolEvents() = default;
    virtual void OnConnected(sToolConnection& connection) = 0;
    // `error`: closed by a fault of the connection rather than by the peer.
    virtual void OnClosed(sToolConnection& connection, bool error) = 0;
    // One whole frame's payload.
    virtual void OnMessage(sToolConnection& connection, const char* payload, std::size_t length) = 0;
};

struct sToolPorts
{
    std::uint16_t agent = 8888;
    std::uint16_t login = 14400;
    std::uint16_t world = 14600;

    std::uint16_t ForKind(std::uint16_t kind) const
    {
        return kind == TOOL_AGENT ? agent : kind == TOOL_LOGIN ? login : world;
    }
};

using cToolClock = std::function<std::uint64_t()>;

class cToolClient
{
public:
    static constexpr std::uint32_t MAX_ATTEMPTS = 5;
    static constexpr std::uint64_t RESTART_MS = 30'000;
    // Frames waiting for one connection's socket; a peer that reads nothing gets no more than these.
    static constexpr std::size_t MAX_QUEUED_FRAMES = 256;

    cToolClient(asio::io_context& io, iToolEvents& events, sToolPorts ports, cPeerNetworks allowed, cToolClock clock);
    ~cToolClient();
    cToolClient(const cToolClient&) = delete;
    cToolClient& operator=(const cToolClient&) = delete;

    // Creates the connection and starts connecting; nothing when the address is no IPv4 address inside the
    // operators' networks.
    sToolConnection* Create(std::uint16_t kind, const std::string& address, sToolConnection* agent,
                            const std::string& serviceName = {});
    sToolConnection* FindServer(const sToolConnection* agent, const std::string& serviceName);
    const std::vector<std::unique_ptr<sToolConnection>>& List(std::uint16_t kind) const { return mLists[kind]; }

    // A TOS 10 frame with the payload; false when the connection cannot send.
    bool Send(sToolConnection& connection, const void* payload, std::size_t length);
    // To every connected connection of the kind (only the marked ones when `markedOnly`); every connected one
    // visited loses its mark.
    void SendKind(std::uint16_t kind, const void* payload, std::size_t length, bool markedOnly);
    void SendAll(const void* payload, std::size_t length);
    void SendKeepAlive();

    // One reconnect pass over the connections of one kind.
    void ReconnectPass(std::uint16_t kind);
    // Connects at once, outside the pass's count (the agent list's reconnect).
    void Reconnect(sToolConnection& connection);


private:
    void Connect(sToolConnection& connection);
    void ConnectDone(sToolConnection& connection, const asio::error_code& error);
    void StartRead(sToolConnection& connection);
    void TakeIn(sToolConnection& connection);
    void Close(sToolConnection& connection, bool error);
    bool SendFrame(sToolConnection& connection, std::uint8_t tos, const void* payload, std::size_t length);
    void StartWrite(sToolConnection& connection);
    void DropSocket(sToolConnection& connection);

    asio::io_context& mIo;
    iToolEvents& mEvents;
    const sToolPorts mPorts;
    const cPeerNetworks mAllowed;
    const cToolClock mClock;
    std::uint32_t mNextId = 1;
    std::vector<std::unique_ptr<sToolConnection>> mLists[TOOL_KINDS];
};

#pragma once
// A stand-in for a world server on the UDP link, on the test kit's link peer: it reports channel status to the
// login server in numbered datagrams (TOS 6, the 14-byte header with its own origin), answers resend requests,
// and records the server messages the login server sends it (types 0, 1, 2 and 23). Loopback only, time-bounded.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/testkit/LinkPeer.h"

struct sLinkDatagram
{
    std::uint8_t tos = 0;
    std::uint32_t seq = 0;
    std::vector<std::uint8_t> payload;
};

class cFakeWorldServer
{
public:
    // Listens on address:gamePort (where the login server sends its server messages) and sends to
    // address:loginPort.
    cFakeWorldServer(const std::string& address, std::uint16_t gamePort, std::uint16_t loginPort);

    bool Open();
    bool SendStatus(std::uint32_t server, std::uint32_t channel, std::uint8_t status);
    bool SendMessage(std::uint8_t tos, const std::vector<std::uint8_t>& payload);
    // Where the next datagrams go, when the login server had to start on another port.
    void SetLoginPort(std::uint16_t loginPort) { mLoginPort = loginPort; }

    // Receives for up to timeoutMs or until `done` holds for what arrived so far; heartbeats are not kept.
    bool WaitFor(const std::function<bool(const std::vector<sLinkDatagram>&)>& done, std::uint32_t timeoutMs);
    // Server messages of one type received so far.
    std::vector<sLinkDatagram> OfType(std::uint8_t type) const;

private:
    std::string mAddress;
    std::uint16_t mGamePort, mLoginPort;
    cLinkPeer mPeer;
    std::vector<sLinkDatagram> mReceived;
};

#pragma once
// A stand-in for a world server on the UDP link: it reports channel status to the login server in numbered
// datagrams (TOS 6, the 14-byte header with its own origin), answers resend requests from its ring, and records
// the server messages the login server sends it (types 0, 1, 2 and 23). Loopback only, time-bounded.
#include <asio.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

    // Receives for up to timeoutMs or until `done` holds for what arrived so far; heartbeats are not kept.
    bool WaitFor(const std::function<bool(const std::vector<sLinkDatagram>&)>& done, std::uint32_t timeoutMs);
    // Server messages of one type received so far.
    std::vector<sLinkDatagram> OfType(std::uint8_t type) const;

private:
    void Arm();
    void OnDatagram(std::size_t bytes);

    std::string mAddress;
    std::uint16_t mGamePort, mLoginPort;
    asio::io_context mIo;
    asio::ip::udp::socket mSocket;
    asio::ip::udp::endpoint mLogin;
    asio::ip::udp::endpoint mFrom;
    std::vector<std::uint8_t> mBuffer;
    std::uint32_t mSeq = 0;
    std::map<std::uint32_t, std::vector<std::uint8_t>> mRing; // last 256 sent, for resend requests
    std::vector<sLinkDatagram> mReceived;
};

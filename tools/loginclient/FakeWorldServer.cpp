/*
 * Plays the world server's end of the UDP link by passing datagrams through one link peer.
 * Outgoing status goes from SendStatus through SendMessage to the login port; incoming datagrams
 * are received only inside WaitFor, which appends them to mReceived, where OfType later looks them
 * up.
 */
#include "tools/loginclient/FakeWorldServer.h"

#include <chrono>

#include <asio.hpp>

cFakeWorldServer::cFakeWorldServer(const std::string& address, std::uint16_t gamePort, std::uint16_t loginPort)
    : mAddress(address), mGamePort(gamePort), mLoginPort(loginPort)
{
}

bool cFakeWorldServer::Open()
{
    return mPeer.Open(mAddress, mGamePort);
}

bool cFakeWorldServer::SendMessage(std::uint8_t tos, const std::vector<std::uint8_t>& payload)
{
    asio::error_code error;
    const auto address = asio::ip::make_address_v4(mAddress, error);
    // The port is read at each send, so SetLoginPort takes effect from the next datagram. An
    // address that does not parse gives false and sends nothing.
    return !error && mPeer.Send({address, mLoginPort}, tos, std::string(payload.begin(), payload.end()));
}

bool cFakeWorldServer::SendStatus(std::uint32_t server, std::uint32_t channel, std::uint8_t status)
{
    const std::string message =
        cLinkPeer::Bytes(sChannelStatusMsg{SERVER_MSG_CHANNEL_STATUS, ChannelId(server, channel), status});
    return SendMessage(kTosServerMessage, {message.begin(), message.end()});
}

bool cFakeWorldServer::WaitFor(const std::function<bool(const std::vector<sLinkDatagram>&)>& done,
                               std::uint32_t timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done sees everything kept since construction, so a message from an earlier wait can satisfy
    // it at once, even with a timeout of 0. It is asked again after each datagram, before the
    // deadline is.
    while (!done(mReceived))
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (const auto datagram = mPeer.Receive(10))
        {
            const std::string payload = datagram->Payload();
            mReceived.push_back({datagram->Header().tos, datagram->Header().seq, {payload.begin(), payload.end()}});
        }
    }
    return true;
}

std::vector<sLinkDatagram> cFakeWorldServer::OfType(std::uint8_t type) const
{
    std::vector<sLinkDatagram> out;
    // An empty payload has no type byte to read, so it is passed over.
    for (const sLinkDatagram& datagram : mReceived)
        if (!datagram.payload.empty() && datagram.payload[0] == type)
            out.push_back(datagram);
    return out;
}

#include "tools/loginclient/FakeWorldServer.h"

#include <chrono>
#include <cstring>

#include "common/net/ServerMessages.h"
#include "common/net/UdpPacketHeader.h"

cFakeWorldServer::cFakeWorldServer(const std::string& address, std::uint16_t gamePort, std::uint16_t loginPort)
    : mAddress(address), mGamePort(gamePort), mLoginPort(loginPort), mSocket(mIo), mBuffer(65536)
{
}

bool cFakeWorldServer::Open()
{
    asio::error_code error;
    const auto address = asio::ip::make_address_v4(mAddress, error);
    if (error)
        return false;
    mSocket.open(asio::ip::udp::v4(), error);
    if (!error)
        mSocket.bind({address, mGamePort}, error);
    if (error)
        return false;
    mLogin = {address, mLoginPort};
    Arm();
    return true;
}

bool cFakeWorldServer::SendMessage(std::uint8_t tos, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> datagram(sizeof(UdpPacketHeader) + payload.size());
    const auto local = mSocket.local_endpoint();
    UdpPacketHeader header{kUdpVerHlen, tos, std::uint16_t(datagram.size()), ++mSeq,
                           asio::detail::socket_ops::host_to_network_long(local.address().to_v4().to_uint()),
                           asio::detail::socket_ops::host_to_network_short(local.port())};
    WriteUdpPacketHeader(datagram.data(), header);
    if (!payload.empty())
        std::memcpy(datagram.data() + sizeof(header), payload.data(), payload.size());
    mRing[mSeq] = datagram;
    if (mRing.size() > kUdpRingSlots)
        mRing.erase(mRing.begin());
    asio::error_code error;
    mSocket.send_to(asio::buffer(datagram), mLogin, 0, error);
    return !error;
}

bool cFakeWorldServer::SendStatus(std::uint32_t server, std::uint32_t channel, std::uint8_t status)
{
    sChannelStatusMsg message{SERVER_MSG_CHANNEL_STATUS, ChannelId(server, channel), status};
    std::vector<std::uint8_t> payload(sizeof(message));
    std::memcpy(payload.data(), &message, sizeof(message));
    return SendMessage(kTosServerMessage, payload);
}

void cFakeWorldServer::Arm()
{
    mSocket.async_receive_from(asio::buffer(mBuffer), mFrom, [this](const asio::error_code& error, std::size_t bytes) {
        if (error)
            return;
        OnDatagram(bytes);
        Arm();
    });
}

void cFakeWorldServer::OnDatagram(std::size_t bytes)
{
    if (bytes < sizeof(UdpPacketHeader))
        return;
    const UdpPacketHeader header = ReadUdpPacketHeader(mBuffer.data());
    if (header.verHlen != kUdpVerHlen || header.tlen != bytes)
        return;
    if (header.tos == kTosResend)
    {
        const auto it = mRing.find(header.seq);
        if (it != mRing.end())
        {
            asio::error_code error;
            mSocket.send_to(asio::buffer(it->second), mFrom, 0, error);
        }
        return;
    }
    if (header.tos == kTosHeartbeat)
        return;
    sLinkDatagram datagram{header.tos, header.seq, {mBuffer.begin() + sizeof(header), mBuffer.begin() + bytes}};
    mReceived.push_back(std::move(datagram));
}

bool cFakeWorldServer::WaitFor(const std::function<bool(const std::vector<sLinkDatagram>&)>& done,
                               std::uint32_t timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done(mReceived))
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        mIo.restart();
        mIo.run_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<sLinkDatagram> cFakeWorldServer::OfType(std::uint8_t type) const
{
    std::vector<sLinkDatagram> out;
    for (const sLinkDatagram& datagram : mReceived)
        if (!datagram.payload.empty() && datagram.payload[0] == type)
            out.push_back(datagram);
    return out;
}

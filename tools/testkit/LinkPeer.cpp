/*
 * Numbers and stores each outgoing datagram, and gives callers only incoming ones that carry a
 * payload, replaying a stored datagram when the other side asks for it. Replays happen only inside
 * Receive, so a test that sends without receiving leaves resend requests unanswered.
 * ReceiveMessage waits through Receive and so serves them too. Both maps are keyed by destination
 * port without the address, so destinations need distinct ports.
 */
#include "tools/testkit/LinkPeer.h"

#include <chrono>

#include <asio.hpp>

bool cLinkPeer::Open(const std::string& address, std::uint16_t port, bool reuse)
{
    return mPeer.Open(address, port, reuse);
}

bool cLinkPeer::Send(const asio::ip::udp::endpoint& to, std::uint8_t tos, const std::string& payload)
{
    // A port not used before starts from zero, so its first datagram is number 1.
    const std::uint32_t seq = ++mSeq[to.port()];
    std::vector<char> datagram = cDatagramPeer::Build(tos, seq, payload);
    // The origin fields name this peer's own endpoint, where resend requests come back.
    const auto local = mPeer.LocalEndpoint();
    UdpPacketHeader header = ReadUdpPacketHeader(datagram.data());
    header.originAddr = htonl(local.address().to_v4().to_uint());
    header.originPort = htons(local.port());
    WriteUdpPacketHeader(datagram.data(), header);
    // Stored after the origin fields are filled in, so a replay carries the same header as the
    // first sending.
    mSent[{to.port(), seq}] = datagram;
    if (mSent.size() > 4 * kUdpRingSlots)
        mSent.erase(mSent.begin());
    return mPeer.SendRaw(datagram, to);
}

std::optional<PeerDatagram> cLinkPeer::Receive()
{
    return Receive(5'000);
}

std::optional<PeerDatagram> cLinkPeer::Receive(std::uint32_t timeoutMs)
{
    // Fixed once for the whole call: after a heartbeat at 1200 ms a bound of 5000 ms has 3800 ms
    // left, so heartbeats cannot prolong the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        auto datagram = mPeer.Receive(static_cast<std::uint32_t>(left.count()));
        if (!datagram)
            return std::nullopt;
        const UdpPacketHeader header = datagram->Header();
        if (header.tos == kTosResend)
        {
            // The request's origin port has to be the port the datagram was sent to, as that is
            // the map key; a number not kept is passed over.
            const auto kept = mSent.find({ntohs(header.originPort), header.seq});
            if (kept != mSent.end())
                mPeer.SendRaw(kept->second, datagram->source);
            continue;
        }
        // ReceiveMessage reads payload[0], so a bare header must not get through.
        if (header.tos == kTosHeartbeat || datagram->bytes.size() <= kUdpHlen)
            continue;
        return datagram;
    }
}

std::optional<std::string> cLinkPeer::ReceiveMessage(std::uint8_t type, std::uint32_t timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        const auto datagram = Receive(static_cast<std::uint32_t>(left.count()));
        if (!datagram)
            return std::nullopt;
        const std::string payload = datagram->Payload();
        const std::uint8_t tos = datagram->Header().tos;
        if ((tos == kTosServerMessage || tos == kTosServerMessageOld) && static_cast<std::uint8_t>(payload[0]) == type)
            return payload;
    }
}

std::string cLinkPeer::StatusList(const std::vector<sChannelStatusEntry>& entries, std::optional<std::uint32_t> count)
{
    // A count of 5 with two entries gives a head saying 5 followed by two records.
    std::string payload = Bytes(sStatusListHead{SERVER_MSG_STATUS_LIST,
                                                count.value_or(static_cast<std::uint32_t>(entries.size()))});
    for (const sChannelStatusEntry& entry : entries)
        payload += Bytes(entry);
    return payload;
}

#pragma once
// A program's end of the reliable link for tests: a fake login server or a fake world server. It numbers what it
// sends per destination, keeps the last 256 datagrams for resend requests, and receives the other side's server
// messages and log records while it answers resend requests and passes over heartbeats. Messages are the shared
// records of common/net/ServerMessages.h.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "common/net/ServerMessages.h"
#include "tools/testkit/DatagramPeer.h"

class cLinkPeer
{
public:
    explicit cLinkPeer(std::uint32_t timeoutMs = 5'000) : mPeer(timeoutMs) {}

    bool Open(const std::string& address = "127.0.0.1", std::uint16_t port = 0, bool reuse = false);
    std::uint16_t Port() const { return mPeer.LocalEndpoint().port(); }

    // One numbered datagram of `tos` to `to`.
    bool Send(const asio::ip::udp::endpoint& to, std::uint8_t tos, const std::string& payload);
    template <class Record> bool SendMessage(const asio::ip::udp::endpoint& to, const Record& record)
    {
        return Send(to, kTosServerMessage, Bytes(record));
    }

    // The next datagram that is neither a heartbeat nor a resend request (those are answered), within the time
    // bound.
    std::optional<PeerDatagram> Receive();
    std::optional<PeerDatagram> Receive(std::uint32_t timeoutMs);
    // The next server message of `type`; others are passed over.
    std::optional<std::string> ReceiveMessage(std::uint8_t type, std::uint32_t timeoutMs = 5'000);

    template <class Record> static std::string Bytes(const Record& record)
    {
        return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
    }
    template <class Record> static Record Read(const std::string& payload)
    {
        Record record{};
        std::memcpy(&record, payload.data(), std::min(sizeof(record), payload.size()));
        return record;
    }
    // Type 1 as the login server sends it: the head with `count` (the entries' number unless given), the entries.
    static std::string StatusList(const std::vector<sChannelStatusEntry>& entries,
                                  std::optional<std::uint32_t> count = std::nullopt);

private:
    cDatagramPeer mPeer;
    std::map<std::uint16_t, std::uint32_t> mSeq;                                 // last number by port
    std::map<std::pair<std::uint16_t, std::uint32_t>, std::vector<char>> mSent; // kept by port and number
};

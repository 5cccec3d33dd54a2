#pragma once
// A datagram peer of the reliable link for tests and tools: sends hand-made datagrams, receives with a time
// bound, and can drop, reorder and duplicate what it sends on purpose. As a relay it stands between a sender and
// a receiver and applies the same faults in both directions.
#include <asio.hpp>
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/net/UdpPacketHeader.h"

// The type of service of an ordinary message on the link, for datagrams the tests make by hand.
inline constexpr std::uint8_t kTosMessage = 6;

// Where a program of the tests listens: 127.0.0.1 at `port`.
inline asio::ip::udp::endpoint Loopback(std::uint16_t port)
{
    return {asio::ip::make_address_v4("127.0.0.1"), port};
}

struct PeerDatagram
{
    std::vector<char> bytes;
    asio::ip::udp::endpoint source;

    // A datagram shorter than a header reads as a zero header and an empty payload.
    UdpPacketHeader Header() const
    {
        return bytes.size() < kUdpHlen ? UdpPacketHeader{} : ReadUdpPacketHeader(bytes.data());
    }
    std::string Payload() const
    {
        return bytes.size() < kUdpHlen ? std::string{} : std::string(bytes.begin() + kUdpHlen, bytes.end());
    }
};

struct PeerFaults
{
    double drop = 0;      // share of datagrams not sent
    double duplicate = 0; // share sent twice
    double reorder = 0;   // share held back and sent after the next one
    std::uint32_t seed = 1;
};

class cDatagramPeer
{
public:
    explicit cDatagramPeer(std::uint32_t timeoutMs = 5'000);
    ~cDatagramPeer();

    // Port 0 takes a free port; reuse lets several sockets share one port (broadcast receivers).
    bool Open(const std::string& address = "127.0.0.1", std::uint16_t port = 0, bool reuse = false);
    asio::ip::udp::endpoint LocalEndpoint() const;
    void SetFaults(const PeerFaults& faults);

    // A datagram with every header field chosen by the caller; `tlen` 0 means the true length.
    static std::vector<char> Build(std::uint8_t tos, std::uint32_t seq, const std::string& payload = {},
                                   std::uint16_t tlen = 0, std::uint8_t verHlen = kUdpVerHlen);
    // Sends exactly once, no faults.
    bool SendRaw(const std::vector<char>& bytes, const asio::ip::udp::endpoint& to);
    // Sends through the fault model.
    void Send(const std::vector<char>& bytes, const asio::ip::udp::endpoint& to);
    // Sends a datagram held back for reordering, if any.
    void FlushHeld();

    std::optional<PeerDatagram> Receive();
    std::optional<PeerDatagram> Receive(std::uint32_t timeoutMs);

    // Forwards datagrams from `sender` to `receiver` and everything else back to `sender`, with the faults.
    void StartRelay(const asio::ip::udp::endpoint& sender, const asio::ip::udp::endpoint& receiver);
    void StopRelay();
    std::uint64_t Relayed() const { return mRelayed; }
    std::uint64_t Dropped() const { return mDropped; }

private:
    bool Roll(double share);

    asio::io_context mIo;
    asio::ip::udp::socket mSocket;
    std::uint32_t mTimeoutMs;
    std::mutex mFaultLock;
    PeerFaults mFaults;
    std::mt19937 mRandom{1};
    std::optional<std::pair<std::vector<char>, asio::ip::udp::endpoint>> mHeld;
    std::thread mRelay;
    std::atomic<bool> mRelayStop{false};
    std::atomic<std::uint64_t> mRelayed{0};
    std::atomic<std::uint64_t> mDropped{0};
};

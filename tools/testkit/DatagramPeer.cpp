/*
 * Sends and receives UDP datagrams on one socket, with seeded faults on the Send path. The fault
 * settings, random generator and held datagram share mFaultLock. Receive drives mIo itself, so
 * while the relay thread runs it is the one that should be receiving.
 */
#include "tools/testkit/DatagramPeer.h"

#include <chrono>
#include <cstring>

#include <asio.hpp>

cDatagramPeer::cDatagramPeer(std::uint32_t timeoutMs) : mSocket(mIo), mTimeoutMs(timeoutMs) {}

cDatagramPeer::~cDatagramPeer()
{
    // The relay thread uses the socket, so it must be joined before the socket closes.
    StopRelay();
    asio::error_code ignored;
    mSocket.close(ignored);
}

bool cDatagramPeer::Open(const std::string& address, std::uint16_t port, bool reuse)
{
    asio::error_code error;
    mSocket.open(asio::ip::udp::v4(), error);
    if (!error && reuse)
        mSocket.set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
        mSocket.set_option(asio::socket_base::broadcast(true), error);
    if (!error)
        mSocket.bind({asio::ip::make_address_v4(address, error), port}, error);
    return !error;
}

asio::ip::udp::endpoint cDatagramPeer::LocalEndpoint() const
{
    return mSocket.local_endpoint();
}

void cDatagramPeer::SetFaults(const PeerFaults& faults)
{
    // Reseeding makes the sequence of rolls repeat for the same seed and the same sends. A
    // datagram already held back stays held.
    std::lock_guard lock(mFaultLock);
    mFaults = faults;
    mRandom.seed(faults.seed);
}

std::vector<char> cDatagramPeer::Build(std::uint8_t tos, std::uint32_t seq, const std::string& payload,
                                       std::uint16_t tlen, std::uint8_t verHlen)
{
    std::vector<char> bytes(kUdpHlen + payload.size());
    // A nonzero tlen is written as given, even if it contradicts the real size, so that tests can
    // make inconsistent headers.
    const std::uint16_t length = tlen ? tlen : static_cast<std::uint16_t>(bytes.size());
    WriteUdpPacketHeader(bytes.data(), {verHlen, tos, length, seq, 0, 0});
    std::memcpy(bytes.data() + kUdpHlen, payload.data(), payload.size());
    return bytes;
}

bool cDatagramPeer::SendRaw(const std::vector<char>& bytes, const asio::ip::udp::endpoint& to)
{
    asio::error_code error;
    mSocket.send_to(asio::buffer(bytes), to, 0, error);
    return !error;
}

bool cDatagramPeer::Roll(double share)
{
    // A share of 0 draws no random number, so switching a fault off also shifts the rolls of the
    // others. A share of 1 always hits, as the draw stays below 1.
    return share > 0 && std::uniform_real_distribution<double>(0, 1)(mRandom) < share;
}

void cDatagramPeer::Send(const std::vector<char>& bytes, const asio::ip::udp::endpoint& to)
{
    std::lock_guard lock(mFaultLock);
    if (Roll(mFaults.drop))
    {
        ++mDropped;
        return;
    }
    // At most one datagram is held. If A is held and B comes next, B goes out first and A right
    // after it. A dropped datagram returns earlier and doesn't release A.
    if (!mHeld && Roll(mFaults.reorder))
    {
        mHeld.emplace(bytes, to);
        return;
    }
    SendRaw(bytes, to);
    if (Roll(mFaults.duplicate))
        SendRaw(bytes, to);
    if (mHeld)
    {
        SendRaw(mHeld->first, mHeld->second);
        mHeld.reset();
    }
}

void cDatagramPeer::FlushHeld()
{
    std::lock_guard lock(mFaultLock);
    if (mHeld)
    {
        SendRaw(mHeld->first, mHeld->second);
        mHeld.reset();
    }
}

std::optional<PeerDatagram> cDatagramPeer::Receive()
{
    return Receive(mTimeoutMs);
}

std::optional<PeerDatagram> cDatagramPeer::Receive(std::uint32_t timeoutMs)
{
    PeerDatagram datagram;
    // 65536 bytes is more than a UDP datagram can carry, so nothing is cut off.
    datagram.bytes.resize(0x10000);
    bool done = false;
    asio::error_code error;
    std::size_t received = 0;
    mSocket.async_receive_from(asio::buffer(datagram.bytes), datagram.source,
                               [&](const asio::error_code& e, std::size_t bytes) {
                                   error = e;
                                   received = bytes;
                                   done = true;
                               });
    mIo.restart();
    mIo.run_for(std::chrono::milliseconds(timeoutMs));
    if (!done)
    {
        // The pending handler writes to locals of this call, so it is cancelled and run to its end
        // before returning.
        asio::error_code ignored;
        mSocket.cancel(ignored);
        mIo.restart();
        mIo.run();
        return std::nullopt;
    }
    // A socket error looks the same to the caller as a timeout.
    if (error)
        return std::nullopt;
    datagram.bytes.resize(received);
    return datagram;
}

void cDatagramPeer::StartRelay(const asio::ip::udp::endpoint& sender, const asio::ip::udp::endpoint& receiver)
{
    // Cleared before the thread starts, so a stopped relay can be started again. StopRelay must
    // come first, since assigning to a std::thread that is still joinable terminates the program.
    mRelayStop = false;
    mRelay = std::thread([this, sender, receiver] {
        while (!mRelayStop)
        {
            // The short wait bounds how long StopRelay has to wait for the loop to notice its
            // flag.
            const auto datagram = Receive(20);
            if (!datagram)
            {
                // After 20 ms of silence no later datagram may come to release the held one, so it
                // is sent now.
                FlushHeld();
                continue;
            }
            ++mRelayed;
            Send(datagram->bytes, datagram->source == sender ? receiver : sender);
        }
    });
}

void cDatagramPeer::StopRelay()
{
    mRelayStop = true;
    if (mRelay.joinable())
        mRelay.join();
}

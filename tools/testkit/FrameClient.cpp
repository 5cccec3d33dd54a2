/*
 * Speaks the framed TCP protocol as a client, with blocking calls bounded by RunBounded on the
 * connecting and reading side. Connect resets both sequence counters; NextFrame and SendFrame
 * advance the sending one, and ReadFrame checks arriving frames against the other. BuildFrame and
 * SendRaw bypass the numbering, so a test can send frames with any header. Failures of connecting,
 * sending and reading frames leave their reason in mLastError.
 */
#include "tools/testkit/FrameClient.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include <asio.hpp>

#include "tools/testkit/BoundedRun.h"

cFrameClient::cFrameClient(std::uint32_t timeoutMs) : mSocket(mIo), mTimeoutMs(timeoutMs) {}

cFrameClient::~cFrameClient()
{
    Disconnect();
}

bool cFrameClient::RunUntil(const bool& done)
{
    return RunBounded(mIo, mTimeoutMs, done, [this] {
        asio::error_code ignored;
        mSocket.cancel(ignored);
    });
}

bool cFrameClient::Connect(const std::string& host, std::uint16_t port, const std::string& from)
{
    Disconnect();
    // Numbering starts over with each connection: the first frame sent, and the first expected,
    // carries 1.
    mSendSeq = mRecvSeq = 0;
    asio::error_code error;
    const asio::ip::tcp::endpoint target(asio::ip::make_address(host, error), port);
    // The socket is opened by hand only to bind it to a chosen local address, with port 0 for any
    // free port. Without `from`, async_connect opens it by itself.
    if (!error && !from.empty())
    {
        const asio::ip::tcp::endpoint source(asio::ip::make_address(from, error), 0);
        if (!error)
            mSocket.open(source.protocol(), error);
        if (!error)
            mSocket.bind(source, error);
    }
    if (error)
    {
        mLastError = error.message();
        Disconnect();
        return false;
    }
    bool done = false;
    mSocket.async_connect(target, [&](const asio::error_code& e) {
        error = e;
        done = true;
    });
    if (!RunUntil(done) || error)
    {
        mLastError = done ? error.message() : "connect timed out";
        Disconnect();
        return false;
    }
    // Sends small frames at once instead of letting TCP collect them. A failure to set the option
    // doesn't fail the connection.
    mSocket.set_option(asio::ip::tcp::no_delay(true), error);
    return true;
}

void cFrameClient::Disconnect()
{
    asio::error_code ignored;
    mSocket.close(ignored);
}

std::vector<char> cFrameClient::BuildFrame(std::uint8_t hlen, std::uint8_t tos, std::uint16_t tlen, std::uint32_t seq,
                                           const std::string& payload)
{
    std::vector<char> frame(sizeof(PacketHeader) + payload.size());
    // The header length goes into the high four bits and version 1 into the low four, so hlen 2
    // gives 0x21. Neither tlen nor seq is compared with the real payload or the counters.
    const PacketHeader header{static_cast<std::uint8_t>((hlen << 4) | 1), tos, tlen, seq};
    std::memcpy(frame.data(), &header, sizeof(header));
    std::memcpy(frame.data() + sizeof(header), payload.data(), payload.size());
    return frame;
}

std::vector<char> cFrameClient::NextFrame(std::uint8_t tos, const std::string& payload)
{
    // The number is used up when the frame is built, so a frame that is never sent leaves a gap in
    // the sequence. Header and payload together must fit the 16-bit length field.
    return BuildFrame(kFrameHlen, tos, static_cast<std::uint16_t>(sizeof(PacketHeader) + payload.size()), ++mSendSeq,
                      payload);
}

bool cFrameClient::SendFrame(std::uint8_t tos, const void* payload, std::size_t length, std::uint8_t ver)
{
    std::vector<char> frame(sizeof(PacketHeader) + length);
    WritePacketHeader(frame.data(), ver, tos, static_cast<std::uint16_t>(frame.size()), ++mSendSeq);
    // An empty payload may come with a null pointer, which memcpy must not be given.
    if (length)
        std::memcpy(frame.data() + sizeof(PacketHeader), payload, length);
    return SendRaw(frame);
}

bool cFrameClient::SendRaw(const void* data, std::size_t length)
{
    asio::error_code error;
    asio::write(mSocket, asio::buffer(data, length), error);
    if (error)
        mLastError = error.message();
    return !error;
}

bool cFrameClient::ReadExact(char* data, std::size_t length, asio::error_code& error)
{
    bool done = false;
    asio::async_read(mSocket, asio::buffer(data, length), [&](const asio::error_code& e, std::size_t) {
        error = e;
        done = true;
    });
    if (!RunUntil(done))
    {
        // Replaces the aborted error that the cancelled handler stored, so that callers report a
        // timeout.
        error = asio::error::timed_out;
        return false;
    }
    return !error;
}

std::size_t cFrameClient::Available()
{
    asio::error_code error;
    const std::size_t bytes = mSocket.is_open() ? mSocket.available(error) : 0;
    // A closed socket and a failed query both answer 0, the same as no data.
    return error ? 0 : bytes;
}

std::size_t cFrameClient::WaitAvailable(std::uint32_t ms)
{
    if (!mSocket.is_open())
        return 0;
    // Polling only waits for readiness and takes no bytes, so a later ReadFrame still sees the
    // whole frame. An interrupted poll starts again with the full wait.
    pollfd wait{mSocket.native_handle(), POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&wait, 1, static_cast<int>(ms))) < 0 && errno == EINTR)
        ;
    return ready == 1 ? Available() : 0; // readable with nothing to read: the peer closed
}

// Reads the fixed header first, then as many payload bytes as it announces. A failed read may
// already have consumed part of a frame, which leaves the stream out of step, so reading on needs
// a new Connect.
std::optional<ReceivedFrame> cFrameClient::ReadFrame()
{
    ReceivedFrame frame{};
    asio::error_code error;
    char head[sizeof(PacketHeader)];
    if (!ReadExact(head, sizeof(head), error))
    {
        mLastError = error.message();
        return std::nullopt;
    }
    frame.header = ReadPacketHeader(head);
    // tlen includes the header. A smaller value would wrap around in the unsigned subtraction
    // below and ask for a huge payload.
    if (frame.header.Hlen() != kFrameHlen || frame.header.tlen < sizeof(PacketHeader))
    {
        mLastError = "malformed header";
        return std::nullopt;
    }
    frame.payload.resize(frame.header.tlen - sizeof(PacketHeader));
    if (!frame.payload.empty() && !ReadExact(frame.payload.data(), frame.payload.size(), error))
    {
        mLastError = error.message();
        return std::nullopt;
    }
    // The expected number advances even on a mismatch: if the first frame carries 3, the error
    // says 1 was expected, and the next call expects 2.
    if (frame.header.seq != ++mRecvSeq)
    {
        mLastError = "frame numbered " + std::to_string(frame.header.seq) + ", expected " + std::to_string(mRecvSeq);
        return std::nullopt;
    }
    return frame;
}

bool cFrameClient::WaitClosed()
{
    // Unread frames are read and dropped while waiting, so nothing sent before the close can be
    // fetched afterwards.
    return WaitPeerClosed(mSocket, [this](const bool& done) { return RunUntil(done); });
}

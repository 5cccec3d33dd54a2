#pragma once
// A blocking, time-bounded TCP client that speaks the 8-byte frame header: it numbers its frames 1, 2, 3, ...,
// sends keep-alives, checks the numbering of what it receives, and can send malformed frames on purpose.
#include <asio.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/net/PacketHeader.h"

struct ReceivedFrame
{
    PacketHeader header;
    std::vector<char> payload;
};

class cFrameClient
{
public:
    explicit cFrameClient(std::uint32_t timeoutMs = 5'000);
    ~cFrameClient();

    // `from`, when given, is the local address the connection comes from (another loopback address, say).
    bool Connect(const std::string& host, std::uint16_t port, const std::string& from = {});
    void Disconnect();
    bool IsConnected() const { return mSocket.is_open(); }

    // One frame numbered with the next sendSeq.
    bool SendFrame(std::uint8_t tos, const void* payload, std::size_t length, std::uint8_t ver = 1);
    bool SendFrame(std::uint8_t tos, const std::string& payload) { return SendFrame(tos, payload.data(), payload.size()); }
    bool SendKeepAlive() { return SendFrame(kTosKeepAlive, nullptr, 0); }

    // A frame with every header field chosen by the caller (bad frames on purpose); sendSeq is not touched.
    static std::vector<char> BuildFrame(std::uint8_t hlen, std::uint8_t tos, std::uint16_t tlen, std::uint32_t seq,
                                        const std::string& payload = {});
    // The next correctly numbered frame, not sent: for splitting or joining frames on the wire.
    std::vector<char> NextFrame(std::uint8_t tos, const std::string& payload);
    bool SendRaw(const void* data, std::size_t length);
    bool SendRaw(const std::vector<char>& bytes) { return SendRaw(bytes.data(), bytes.size()); }

    // The next frame from the server, or nothing on timeout, close or a wrong SEQ (see LastError).
    std::optional<ReceivedFrame> ReadFrame();
    // Bytes received and not read yet (0 also when the connection is gone).
    std::size_t Available();
    // Sleeps until bytes arrive, at most `ms`: the bytes there to read, 0 on timeout or when the connection is gone
    // (a crowd of bots waits so, instead of each waking every few milliseconds to look).
    std::size_t WaitAvailable(std::uint32_t ms);
    // True when the server closes or resets the connection within the timeout; data received meanwhile is dropped.
    bool WaitClosed();

    std::uint32_t SendSeq() const { return mSendSeq; }
    std::uint32_t RecvSeq() const { return mRecvSeq; }
    const std::string& LastError() const { return mLastError; }

private:
    // Runs the io_context until `done` or the timeout; false on timeout (the operation is cancelled).
    bool RunUntil(const bool& done);
    bool ReadExact(char* data, std::size_t length, asio::error_code& error);

    asio::io_context mIo;
    asio::ip::tcp::socket mSocket;
    std::uint32_t mTimeoutMs;
    std::uint32_t mSendSeq = 0;
    std::uint32_t mRecvSeq = 0;
    std::string mLastError;
};

#pragma once
// A scripted world client for tests, tools and the load driver: connects and checks the welcome frame, sends
// requests scrambled with a random key row (console requests plain), keeps the connection with keep-alives and
// reads replies unscrambled, all from the records the server itself uses.
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/core/session/PayloadScramble.h"
#include "tools/testkit/FrameClient.h"

class cWorldClient
{
public:
    explicit cWorldClient(const ScrambleTable& table, std::uint32_t timeoutMs = 5'000);

    // Connects and reads the welcome frame; false when either fails (see LastError).
    bool Connect(const std::string& host, std::uint16_t port, const std::string& from = {});
    const PacketHeader& Welcome() const { return mWelcome; }

    // One request (category and protocol first), scrambled.
    bool Send(const void* payload, std::size_t length);
    template <class Record>
    bool Send(const Record& record)
    {
        return Send(&record, sizeof(record));
    }
    // One console request, plain.
    bool SendConsole(const void* payload, std::size_t length);
    bool KeepAlive() { return mFrames.SendKeepAlive(); }

    // The next frame from the server with its payload unscrambled, or nothing (timeout, close, wrong SEQ).
    std::optional<ReceivedFrame> Read();
    // The next frame of TOS 6 whose category and protocol are these, skipping others; nothing on timeout.
    std::optional<ReceivedFrame> ReadMessage(std::uint8_t category, std::uint8_t protocol);
    bool WaitClosed() { return mFrames.WaitClosed(); }

    // The frame layer, for malformed frames on purpose.
    cFrameClient& Frames() { return mFrames; }
    const std::string& LastError() const { return mError.empty() ? mFrames.LastError() : mError; }

    // The payload bytes as a request would carry them for key row `row` (for hand-made frames).
    std::string Scrambled(std::uint8_t row, const std::string& payload) const;

private:
    const ScrambleTable mTable;
    cFrameClient mFrames;
    PacketHeader mWelcome{};
    std::minstd_rand mRows{std::random_device{}()};
    std::string mError;
};

// Whether a payload is the message of this category and protocol.
inline bool IsMessage(std::span<const char> payload, std::uint8_t category, std::uint8_t protocol)
{
    return payload.size() >= sizeof(MsgHead) && static_cast<std::uint8_t>(payload[0]) == category &&
           static_cast<std::uint8_t>(payload[1]) == protocol;
}

// A received frame's payload unscrambled in place (the frame's bytes, header first); console frames stay plain.
void UnscrambleReceived(const ScrambleTable& table, char* frame, const PacketHeader& header);

// The record at `offset` of a received payload, copied out; nothing when the payload is too short for it.
template <class Record>
std::optional<Record> RecordAt(std::span<const char> payload, std::size_t offset = 0)
{
    if (payload.size() < offset + sizeof(Record))
        return std::nullopt;
    Record record;
    std::memcpy(static_cast<void*>(&record), payload.data() + offset, sizeof(record));
    return record;
}
template <class Record>
std::optional<Record> RecordAt(const ReceivedFrame& frame, std::size_t offset = 0)
{
    return RecordAt<Record>(std::span<const char>(frame.payload), offset);
}

/*
 * Runs bots in a cBotLoop against real loopback sockets and checks what they record. A
 * RecordingBot opens its connection on its first wake-up, sends one frame and collects incoming
 * frames until the loop reports the connection lost or a time bound passes. The first test plays a
 * server on a second thread that feeds it prepared bytes; the second uses a port that refuses
 * connections. Run() has to return before a bot's records are examined.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "tools/testkit/FrameClient.h"
#include "tools/worldclient/BotLoop.h"

namespace
{
using namespace std::chrono_literals;

// The parts of a received frame that the tests compare; the defaulted equality lets EXPECT_EQ
// compare whole vectors of them.
struct Frame
{
    std::uint8_t tos;
    std::string payload;
    bool operator==(const Frame&) const = default;
};

// A bot that connects at its start, sends one frame, and records what comes until the connection ends (or a
// bound passes).
class RecordingBot : public cLoopBot
{
public:
    // The immediate wake-up leaves connecting to Due(), once the loop runs.
    RecordingBot(cBotLoop& loop, std::uint16_t port) : cLoopBot(loop), mPort(port), mConnection(loop, *this)
    {
        WakeAt(Clock::now());
    }
    // tlen counts the header too, so the payload is what remains after it. It is copied into a
    // string, so the record does not depend on the caller's buffer.
    void Received(cLoopConnection&, char* frame, const PacketHeader& header) override
    {
        frames.push_back({header.tos, std::string(frame + sizeof(PacketHeader), header.tlen - sizeof(PacketHeader))});
    }
    void Lost(cLoopConnection&, const std::string& why) override
    {
        lost = why;
        Finish();
    }
    // Runs for two reasons, told apart by mStarted: the first call connects and sends, a second
    // one means 10 s passed without the connection ending. The bound's text matches none of the
    // expected endings, so a hang fails the test instead of blocking it.
    void Due() override
    {
        if (mStarted)
        {
            lost = "no end within the bound";
            mConnection.Close();
            return Finish();
        }
        mStarted = true;
        if (!mConnection.Open("127.0.0.1", mPort))
        {
            lost = mConnection.Error();
            return Finish();
        }
        mConnection.Send(1, 1, "hi", 2);
        WakeAt(Clock::now() + 10s);
    }

    std::vector<Frame> frames;
    std::string lost;

private:
    std::uint16_t mPort;
    cLoopConnection mConnection;
    bool mStarted = false;
};

// A tlen of 0 means the true length, header plus payload; any other value goes into the header as
// given, which is how a malformed frame is made.
std::vector<char> FrameBytes(std::uint32_t seq, std::uint8_t tos, const std::string& payload,
                             std::uint16_t tlen = 0)
{
    return cFrameClient::BuildFrame(kFrameHlen, tos,
                                    tlen ? tlen : static_cast<std::uint16_t>(sizeof(PacketHeader) + payload.size()),
                                    seq, payload);
}

std::vector<char> Joined(const std::vector<std::vector<char>>& frames)
{
    std::vector<char> bytes;
    for (const auto& frame : frames)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}
} // namespace

TEST(BotLoop, FramesArriveWholeInOrderAndTheEndOfTheConnectionIsReported)
{
    // Sequence numbers must rise by one: in the second case 3 follows 1, so only "a" is delivered
    // before the loss is reported.
    const struct
    {
        const char* name;
        std::vector<char> bytes; // written one byte at a time, then the connection closes
        std::vector<Frame> frames;
        const char* lost;
    } cases[] = {
        {"two frames in pieces", Joined({FrameBytes(1, 6, "ab"), FrameBytes(2, 7, "")}), {{6, "ab"}, {7, ""}},
         "closed the connection"},
        {"a frame out of turn", Joined({FrameBytes(1, 6, "a"), FrameBytes(3, 6, "b")}), {{6, "a"}}, "out of turn"},
        {"a header shorter than itself", FrameBytes(1, 6, "", 4), {}, "malformed"},
    };
    for (const auto& c : cases)
    {
        asio::io_context io;
        // Port 0 lets the system pick a free port. The acceptor listens from here on, so the bot
        // may connect before the thread reaches accept().
        asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
        std::vector<char> request(sizeof(PacketHeader) + 2);
        std::thread server([&] {
            asio::ip::tcp::socket peer(io);
            acceptor.accept(peer);
            // The bot closes at the first bad frame: what it does not take any more is lost.
            asio::error_code error;
            // Reading the request first also keeps the socket from closing with unread input,
            // which could reset the connection and lose frames under test.
            asio::read(peer, asio::buffer(request), error);
            // Single-byte writes make the bot piece together headers and payloads. The error
            // argument matters: an exception leaving the thread would end the whole test program.
            for (const char byte : c.bytes)
                asio::write(peer, asio::buffer(&byte, 1), error);
        });
        cBotLoop loop;
        RecordingBot bot(loop, acceptor.local_endpoint().port());
        loop.Add(bot);
        loop.Run();
        // The join comes before request is read below, since the server thread fills it.
        server.join();
        EXPECT_EQ(bot.frames, c.frames) << c.name;
        EXPECT_NE(bot.lost.find(c.lost), std::string::npos) << c.name << ": " << bot.lost;
        const PacketHeader sent = ReadPacketHeader(request.data());
        EXPECT_EQ(sent.seq, 1u) << c.name;
        EXPECT_EQ(sent.tos, 1u) << c.name;
        EXPECT_EQ(std::string(request.data() + sizeof(PacketHeader), 2), "hi") << c.name;
    }
}

TEST(BotLoop, ARefusedConnectionIsReportedAndEveryBotEnds)
{
    asio::io_context io;
    // Bound but not listening: a connection to it is refused.
    asio::ip::tcp::socket closed(io);
    // Holding the bound socket open keeps the port from being taken by a listener while the bots
    // try it.
    closed.open(asio::ip::tcp::v4());
    closed.bind({asio::ip::make_address("127.0.0.1"), 0});
    cBotLoop loop;
    RecordingBot first(loop, closed.local_endpoint().port());
    // A second bot shows that the loop goes on until both have finished, not just the first.
    RecordingBot second(loop, closed.local_endpoint().port());
    loop.Add(first);
    loop.Add(second);
    loop.Run();
    for (const RecordingBot* bot : {&first, &second})
    {
        EXPECT_TRUE(bot->Finished());
        EXPECT_NE(bot->lost.find("connect"), std::string::npos) << bot->lost;
        EXPECT_TRUE(bot->frames.empty());
    }
}

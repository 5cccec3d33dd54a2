#pragma once
// Many bots on one thread: each bot's framed TCP connections are non-blocking and watched by one epoll, and each
// bot has one deadline (the time limit of the answer it waits for, or its next action). A bot is a state machine
// that the loop calls when a frame arrives, a connection is lost or its deadline passes.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/net/PacketHeader.h"

class cBotLoop;
class cLoopConnection;

class cLoopBot
{
public:
    using Clock = std::chrono::steady_clock;

    explicit cLoopBot(cBotLoop& loop) : mLoop(loop) {}
    virtual ~cLoopBot() = default;
    cLoopBot(const cLoopBot&) = delete;
    cLoopBot& operator=(const cLoopBot&) = delete;

    // A whole frame of the connection (header first, `header.tlen` bytes, its length and number checked); the bytes
    // may be changed in place.
    virtual void Received(cLoopConnection& from, char* frame, const PacketHeader& header) = 0;
    // The connection failed, the peer closed it, or it broke the framing; it is closed already.
    virtual void Lost(cLoopConnection& from, const std::string& why) = 0;
    // The deadline passed.
    virtual void Due() = 0;

    bool Finished() const { return mFinished; }
    Clock::time_point Deadline() const { return mDeadline; }

protected:
    // The next call of Due at `when` (replaces the previous deadline).
    void WakeAt(Clock::time_point when);
    // No more calls: the bot's connections are closed and the loop counts it out.
    void Finish();
    cBotLoop& Loop() { return mLoop; }

private:
    friend class cBotLoop;
    cBotLoop& mLoop;
    Clock::time_point mDeadline = Clock::time_point::max();
    bool mFinished = false;
};

// One framed client connection of a bot, opened once.
class cLoopConnection
{
public:
    cLoopConnection(cBotLoop& loop, cLoopBot& owner) : mLoop(loop), mOwner(owner) {}
    ~cLoopConnection() { Close(); }
    cLoopConnection(const cLoopConnection&) = delete;
    cLoopConnection& operator=(const cLoopConnection&) = delete;

    // Starts connecting to host:port from the local address `from` (any when empty); false when it failed at once
    // (see Error). Frames queued meanwhile go out once it is established.
    bool Open(const std::string& host, std::uint16_t port, const std::string& from = {});
    void Close();
    bool IsOpen() const { return mFd >= 0; }
    const std::string& Error() const { return mError; }

    // Appends the next numbered frame to the output and returns it (valid until the next Queue or Flush), for a
    // payload to be scrambled in place.
    char* Queue(std::uint8_t ver, std::uint8_t tos, const void* payload, std::size_t length);
    // Writes what the socket takes now, the rest when it can; false when the connection broke (it is closed).
    bool Flush();
    bool Send(std::uint8_t ver, std::uint8_t tos, const void* payload, std::size_t length)
    {
        Queue(ver, tos, payload, length);
        return Flush();
    }
    bool SendKeepAlive() { return Send(1, kTosKeepAlive, nullptr, 0); }

private:
    friend class cBotLoop;
    // The events epoll gave for this connection.
    void Ready(std::uint32_t events);
    void Receive();
    // Closes and tells the owner.
    void Fail(std::string why);
    void Watch(bool write);

    cBotLoop& mLoop;
    cLoopBot& mOwner;
    int mFd = -1;
    bool mConnecting = false;
    bool mWatchingWrite = false;
    std::uint32_t mSendSeq = 0;
    std::uint32_t mRecvSeq = 0;
    std::vector<char> mIn;
    std::size_t mInSize = 0;
    std::vector<char> mOut;
    std::string mError;
};

class cBotLoop
{
public:
    cBotLoop();
    ~cBotLoop();
    cBotLoop(const cBotLoop&) = delete;
    cBotLoop& operator=(const cBotLoop&) = delete;

    // A bot that runs from its deadline on (set with WakeAt before Run).
    void Add(cLoopBot& bot);
    // Runs until every bot has finished.
    void Run();

private:
    friend class cLoopBot;
    friend class cLoopConnection;
    void Due(cLoopBot::Clock::time_point when);
    void RunDue();

    int mEpoll = -1;
    std::vector<cLoopBot*> mBots;
    std::size_t mActive = 0;
    cLoopBot::Clock::time_point mNextDue = cLoopBot::Clock::time_point::max();
};

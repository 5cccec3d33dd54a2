/*
 * Runs bots and their connections from a single epoll wait. Run first calls the bots whose
 * deadline has passed, then sleeps until the nearest deadline or an event, and hands each event to
 * its connection, which completes the connect, flushes output and splits input into frames. Frames
 * and failures go up to the owning bot; its answers come back down through Queue and Flush. There
 * are no locks, so all calls belong on the thread in Run, and a callback that blocks holds up
 * every other bot. Bots and connections are held by raw pointer and must outlive their use here.
 */
#include "tools/worldclient/BotLoop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/net/FrameSplitter.h"

namespace
{
constexpr std::size_t READ_ROOM = 64 * 1024;
// The largest total length that the 16-bit tlen can state.
constexpr std::uint32_t MAX_FRAME = 0xFFFF;
constexpr int EVENTS = 256;
// The longest sleep without a deadline: a bot's deadline set from another bot's call is seen within it.
constexpr int MAX_WAIT_MS = 1000;

bool ParseAddress(const std::string& text, std::uint16_t port, sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    return ::inet_pton(AF_INET, text.c_str(), &address.sin_addr) == 1;
}
} // namespace

void cLoopBot::WakeAt(Clock::time_point when)
{
    mDeadline = when;
    // This can only bring the loop's next wake-up forward. When a deadline moves later, the loop
    // still wakes at the old time, finds nothing due and works out the nearest deadline anew.
    mLoop.Due(when);
}

void cLoopBot::Finish()
{
    // A second call must not lower mActive again, or Run would stop while other bots are still
    // working.
    if (mFinished)
        return;
    mFinished = true;
    mDeadline = Clock::time_point::max();
    --mLoop.mActive;
}

bool cLoopConnection::Open(const std::string& host, std::uint16_t port, const std::string& from)
{
    Close();
    mSendSeq = mRecvSeq = 0;
    mInSize = 0;
    mOut.clear();
    mError.clear();
    sockaddr_in target{}, source{};
    if (!ParseAddress(host, port, target) || (!from.empty() && !ParseAddress(from, 0, source)))
    {
        mError = "not an IPv4 address: " + (from.empty() ? host : host + " or " + from);
        return false;
    }
    mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mFd < 0)
    {
        mError = std::strerror(errno);
        return false;
    }
    const int on = 1;
    ::setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Port 0 in the source fixes the local address and leaves the port to the system; this has to
    // come before connect.
    if (!from.empty() && ::bind(mFd, reinterpret_cast<const sockaddr*>(&source), sizeof(source)) != 0)
    {
        mError = "bind " + from + ": " + std::strerror(errno);
        Close();
        return false;
    }
    // EINPROGRESS is the normal result on a non-blocking socket; Ready learns the outcome later.
    if (::connect(mFd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0 && errno != EINPROGRESS)
    {
        mError = "connect " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        Close();
        return false;
    }
    mConnecting = true;
    epoll_event event{};
    // Writability signals the end of the connect. mWatchingWrite must agree with this mask,
    // because Watch does nothing when the two seem equal.
    event.events = EPOLLIN | EPOLLOUT;
    event.data.ptr = this;
    mWatchingWrite = true;
    if (::epoll_ctl(mLoop.mEpoll, EPOLL_CTL_ADD, mFd, &event) != 0)
    {
        mError = std::string("epoll: ") + std::strerror(errno);
        Close();
        return false;
    }
    return true;
}

// May be called repeatedly. mError stays as it is, so the reason can still be read afterwards.
void cLoopConnection::Close()
{
    if (mFd < 0)
        return;
    // Closing the descriptor takes it out of the epoll set; events already taken for it are ignored (fd < 0).
    ::close(mFd);
    mFd = -1;
    mConnecting = false;
}

char* cLoopConnection::Queue(std::uint8_t ver, std::uint8_t tos, const void* payload, std::size_t length)
{
    const std::size_t at = mOut.size();
    // The payload may be at most 65527 bytes, so that with the 8-byte header it still fits 16
    // bits.
    const auto tlen = static_cast<std::uint16_t>(sizeof(PacketHeader) + length);
    mOut.resize(at + tlen);
    WritePacketHeader(mOut.data() + at, ver, tos, tlen, ++mSendSeq);
    if (length)
        std::memcpy(mOut.data() + at + sizeof(PacketHeader), payload, length);
    return mOut.data() + at;
}

// A failure here closes the connection but does not call Lost, so a caller outside Ready must act
// on false itself.
bool cLoopConnection::Flush()
{
    if (mFd < 0)
    {
        if (mError.empty())
            mError = "the connection is closed";
        return false;
    }
    if (mConnecting)
        return true;
    std::size_t sent = 0;
    while (sent < mOut.size())
    {
        const ssize_t n = ::send(mFd, mOut.data() + sent, mOut.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += std::size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
        {
            mError = std::string("send: ") + std::strerror(errno);
            Close();
            return false;
        }
    }
    // What the socket did not take stays in front: with 100 bytes queued and 60 sent, 40 remain.
    // Writability is watched only while something remains, since epoll would otherwise report an
    // idle writable socket on every wait.
    mOut.erase(mOut.begin(), mOut.begin() + std::ptrdiff_t(sent));
    Watch(!mOut.empty());
    return true;
}

void cLoopConnection::Watch(bool write)
{
    if (write == mWatchingWrite || mFd < 0)
        return;
    epoll_event event{};
    event.events = EPOLLIN | (write ? EPOLLOUT : 0u);
    event.data.ptr = this;
    ::epoll_ctl(mLoop.mEpoll, EPOLL_CTL_MOD, mFd, &event);
    mWatchingWrite = write;
}

void cLoopConnection::Fail(std::string why)
{
    mError = std::move(why);
    // Closed before the owner hears of it, so Lost finds IsOpen false.
    Close();
    mOwner.Lost(*this, mError);
}

void cLoopConnection::Ready(std::uint32_t events)
{
    if (mFd < 0)
        return;
    if (mConnecting)
    {
        if (!(events & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
            return;
        // A failed connect raises events as well, so SO_ERROR has to tell success from failure.
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        if (error != 0)
            return Fail(std::string("connect: ") + std::strerror(error));
        mConnecting = false;
        // Sends the frames queued while connecting and, with nothing left over, stops watching for
        // writability.
        if (!Flush())
            return Fail(mError);
    }
    else if ((events & EPOLLOUT) && !Flush())
        return Fail(mError);
    // Errors and hang-ups go through recv too, so data that came before the end is still read and
    // recv supplies the reason.
    if (events & (EPOLLIN | EPOLLERR | EPOLLHUP))
        Receive();
}

void cLoopConnection::Receive()
{
    bool closed = false;
    while (!closed)
    {
        // Keeps at least 16 KiB free: with 50000 bytes held in a buffer of 65536, only 15536 are
        // free, so it grows to 115536.
        if (mIn.size() - mInSize < READ_ROOM / 4)
            mIn.resize(mInSize + READ_ROOM);
        const ssize_t n = ::recv(mFd, mIn.data() + mInSize, mIn.size() - mInSize, 0);
        if (n > 0)
        {
            mInSize += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        closed = true;
        if (n < 0)
            mError = std::string("recv: ") + std::strerror(errno);
    }
    // The owner may close this connection while it takes a frame: the rest is not looked at then.
    const FrameSplit split = SplitFrames(mIn.data(), std::uint32_t(mInSize), MAX_FRAME, mRecvSeq,
                                         [this](char* frame, const PacketHeader& header) {
                                             mOwner.Received(*this, frame, header);
                                             return mFd >= 0;
                                         });
    if (mFd < 0)
        return;
    if (!split.kept)
        return Fail("a malformed frame or one numbered out of turn");
    // An incomplete frame moves to the front and is completed by later reads: of 100 bytes with 80
    // consumed, 20 stay.
    std::memmove(mIn.data(), mIn.data() + split.consumed, mInSize - split.consumed);
    mInSize -= split.consumed;
    if (closed)
        Fail(mError.empty() ? "the server closed the connection" : mError);
}

cBotLoop::cBotLoop() : mEpoll(::epoll_create1(EPOLL_CLOEXEC))
{
    if (mEpoll < 0)
        throw std::runtime_error(std::string("epoll_create1: ") + std::strerror(errno));
}

cBotLoop::~cBotLoop()
{
    ::close(mEpoll);
}

void cBotLoop::Add(cLoopBot& bot)
{
    mBots.push_back(&bot);
    ++mActive;
    Due(bot.mDeadline);
}

void cBotLoop::Due(cLoopBot::Clock::time_point when)
{
    mNextDue = std::min(mNextDue, when);
}

void cBotLoop::RunDue()
{
    const auto now = cLoopBot::Clock::now();
    // Reset before the bots are called, because a WakeAt inside their Due lowers it again.
    mNextDue = cLoopBot::Clock::time_point::max();
    for (cLoopBot* bot : mBots)
    {
        if (bot->mFinished)
            continue;
        if (bot->mDeadline <= now)
        {
            // Cleared before the call: a bot that sets no new deadline is not called again, and
            // one that does keeps it.
            bot->mDeadline = cLoopBot::Clock::time_point::max();
            bot->Due();
        }
        if (!bot->mFinished)
            mNextDue = std::min(mNextDue, bot->mDeadline);
    }
}

void cBotLoop::Run()
{
    epoll_event events[EVENTS];
    while (mActive > 0)
    {
        if (cLoopBot::Clock::now() >= mNextDue)
            RunDue();
        if (mActive == 0)
            break;
        // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the deadline. Without
        // any deadline the huge difference is clamped to 1000 ms.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(mNextDue - cLoopBot::Clock::now()).count();
        const int wait = int(std::clamp<std::int64_t>(left, 0, MAX_WAIT_MS));
        // An interrupted wait returns -1, which skips the events and goes round again.
        const int n = ::epoll_wait(mEpoll, events, EVENTS, wait);
        for (int i = 0; i < n; ++i)
            static_cast<cLoopConnection*>(events[i].data.ptr)->Ready(events[i].events);
    }
}

// Fuzz target: the requests a game client sends the world server once its character stands in the world, through
// the dispatcher (connection and category gates, the row's state and length checks, the handler), the
// per-connection pass and the game frame. A game process on the sample content is brought up once; it has no
// databases (their posts are taken; only the staged save's character update and the member's logout answer) and no
// game thread: the target runs the passes itself on a game clock of its own. Each input gets a fresh connection
// (one end of a socket pair, the other drained) whose member enters the world on map 1, and ends with its close and
// staged save until the record is released, so inputs do not depend on each other.
// An input is records: u8 category (an index into the categories that have handler rows; the high bit sends it as
// a console frame), u8 protocol, u16 body length (little-endian; cut to what is left), body.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <asio.hpp>

#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/db/SQLCodes.h"
#include "common/tests/TestPaths.h"

namespace
{
constexpr std::uint32_t MEMBER = 1;
// Open ground of map 1.
constexpr Vector2D SPOT{10000.0f, 10000.0f};
constexpr std::uint32_t FRAME_MS = 16;
constexpr std::uint32_t FRAMES_AFTER = 2;
// Passes a closed connection's save may take before it counts as stuck (its release waits at most two seconds of
// game time for the output to drain).
constexpr std::uint32_t RELEASE_PASSES = 200;
constexpr std::uint8_t CONSOLE_BIT = 0x80;

// The start-up as it answers at once; so do the staged save's character update and the member's logout, so that a
// closed record is released.
class cFuzzRequests : public cInstantStart
{
public:
    using cInstantStart::cInstantStart;
    bool Post(PerSocketContext* connection, std::uint32_t code, const void* record, std::uint32_t length,
              std::uint32_t flags) override
    {
        if (connection && code == SQL_GAME_PROCESS_MEMBER_LOGOUT)
            GetClientInfo(connection).complete.member = 0;
        if (connection && code == SQL_GAME_PROCESS_CHARACTER_UPDATE && (flags & COMMONDB_CHARACTER_UPDATE))
            GetClientInfo(connection).complete.characterUpdate = 0;
        return cInstantStart::Post(connection, code, record, length, flags);
    }
};

class cWorkingFolder
{
public:
    explicit cWorkingFolder(const std::filesystem::path& folder) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~cWorkingFolder() { std::filesystem::current_path(mPrevious); }
    cWorkingFolder(const cWorkingFolder&) = delete;
    cWorkingFolder& operator=(const cWorkingFolder&) = delete;

private:
    std::filesystem::path mPrevious;
};

class cRequestWorld : public cGameProcess
{
public:
    cRequestWorld() : cGameProcess(1, 1, "127.0.0.1")
    {
        SetStartRequests(std::make_unique<cFuzzRequests>(*this));
        SetGameClock(GameClock{[this] { return mTick; }, [this](std::uint32_t ms) { mTick += ms; }});
        if (!Initialize("127.0.0.1", 0, 1, 16384))
            std::abort();
        for (std::uint8_t category = 0; category < CATEGORY_LIMIT; ++category)
            for (std::uint32_t protocol = 0; protocol < 256; ++protocol)
                if (Handlers().Find(category, static_cast<std::uint8_t>(protocol)))
                {
                    mCategories.push_back(category);
                    break;
                }
    }

    // The target runs the passes itself.
    void BackendThread() override {}

    void Run(const std::uint8_t* data, std::size_t size)
    {
        PerSocketContext* connection = Enter();
        for (std::size_t at = 0; at + 4 <= size && Open(connection);)
        {
            const std::uint8_t selector = data[at];
            const std::uint8_t category = mCategories[(selector & ~CONSOLE_BIT) % mCategories.size()];
            const std::uint8_t protocol = data[at + 1];
            std::size_t length = data[at + 2] | std::size_t{data[at + 3]} << 8;
            at += 4;
            length = std::min(length, size - at);
            Deliver(connection, selector & CONSOLE_BIT ? TOS_CONSOLE : TOS_CLIENT_SCRAMBLED, category, protocol,
                    data + at, length);
            at += length;
            SocketManager(mTick);
        }
        for (std::uint32_t frame = 0; frame < FRAMES_AFTER; ++frame)
            Frame();
        Leave(connection);
    }

private:
    // A new connection whose member stands in the world.
    PerSocketContext* Enter()
    {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0)
            std::abort();
        mPeer = pair[1];
        asio::ip::tcp::socket stream(mPort.Context());
        asio::error_code error;
        stream.assign(asio::ip::tcp::v4(), pair[0], error);
        if (error)
            std::abort();
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(40000);
        cCSLock lock(mLock);
        PerSocketContext* connection =
            mSocketContextPool->AllocSocketContext(std::move(stream), addr, TickMs() + kKeepAliveMs);
        if (!connection || !AcceptComplete(connection) ||
            !EnterBotPlayer(*this, connection, MEMBER, u"Fuzz", 1, 1, SPOT))
            std::abort();
        mSocket = connection->socket;
        return connection;
    }

    // Neither closing nor already released (a record released by the passes no longer holds the identity).
    bool Open(const PerSocketContext* connection) const
    {
        return connection->socket == mSocket && !(connection->flags & SOCKET_FLAG_CLOSING);
    }

    // One request frame buffered as the receive side buffers a client's: no longer than the frame room, payload
    // clear, numbered in order.
    void Deliver(PerSocketContext* connection, std::uint8_t tos, std::uint8_t category, std::uint8_t protocol,
                 const std::uint8_t* body, std::size_t length)
    {
        length = std::min<std::size_t>(length, CLIENT_FRAME_ROOM - sizeof(PacketHeader) - 2);
        const auto tlen = static_cast<std::uint16_t>(sizeof(PacketHeader) + 2 + length);
        mFrame.assign(tlen, 0);
        WritePacketHeader(mFrame.data(), 0, tos, tlen, ++connection->recvSeq);
        mFrame[sizeof(PacketHeader)] = static_cast<char>(category);
        mFrame[sizeof(PacketHeader) + 1] = static_cast<char>(protocol);
        std::memcpy(mFrame.data() + sizeof(PacketHeader) + 2, body, length);
        if (!BufferFrame(connection, mFrame.data(), tlen))
            std::abort();
    }

    void Frame()
    {
        GameManager(mTick);
        Pass();
    }

    // The per-connection pass and the flush of what it sent; the save steps need no world update.
    void Pass()
    {
        SocketManager(mTick);
        Sessions().IoContextPresent();
        mTick += FRAME_MS;
        Drain();
    }

    // What the server wrote goes nowhere, so that its output never backs up.
    void Drain() const
    {
        char sink[65536];
        while (::read(mPeer, sink, sizeof(sink)) > 0)
        {
        }
    }

    // The close and the staged save, pass by pass, until the record is released.
    void Leave(PerSocketContext* connection)
    {
        if (Open(connection))
            Sessions().CloseSocket(connection);
        for (std::uint32_t pass = 0; connection->socket == mSocket; ++pass)
        {
            if (pass == RELEASE_PASSES)
            {
                const clientInfo& client = GetClientInfo(connection);
                std::fprintf(stderr, "world_requests: the closed connection is never released (complete %#x, "
                                     "commonDb %#x, gameInDb %#x)\n",
                             Word(client.complete), Word(client.commonDb), Word(client.gameInDb));
                std::abort();
            }
            Pass();
        }
        ::close(mPeer);
    }

    std::uint64_t mTick = 1'000'000;
    std::vector<std::uint8_t> mCategories;
    std::vector<char> mFrame;
    int mPeer = -1;
    SOCKET mSocket = INVALID_SOCKET; // the identity of the input's connection
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The fuzzer reads its corpus by relative paths between the inputs: the content's folder is the working folder
    // only while the game runs.
    const cWorkingFolder folder(std::filesystem::path(nyra::test::SourceDir()) / "data");
    static const cBenchContent content;
    static cRequestWorld world;
    world.Run(data, size);
    return 0;
}

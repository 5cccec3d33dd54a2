// The bytes a set of connections receives for a recorded mix of frames to one and frames to many, compared with a
// stream built here from the frame layout alone: header, key row, scrambled payload, frame numbers.
#include "GameSrv/core/tests/GameServerFixture.h"

#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "common/WorkerPool.h"
#include "common/net/NetAddress.h"

namespace
{
constexpr std::uint8_t CONSOLE_CATEGORY = 14;

// A plain socket, so that every byte the server writes is seen as it came.
class cRawPeer
{
public:
    cRawPeer(std::uint16_t port, int receiveBuffer)
    {
        mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer != 0)
            ::setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        const timeval bound{20, 0}; // a read that would wait for good fails the test instead of hanging it
        ::setsockopt(mSocket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
        sockaddr_in server{};
        ParseIpv4("127.0.0.1", server);
        server.sin_port = htons(port);
        mConnected = ::connect(mSocket, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) == 0;
    }
    ~cRawPeer() { ::close(mSocket); }
    cRawPeer(const cRawPeer&) = delete;
    cRawPeer& operator=(const cRawPeer&) = delete;

    bool Connected() const { return mConnected; }
    // Exactly `length` bytes, or fewer when the connection ends or stays silent.
    std::string Read(std::size_t length)
    {
        std::string bytes(length, '\0');
        std::size_t got = 0;
        while (got < length)
        {
            const ssize_t part = ::recv(mSocket, bytes.data() + got, length - got, 0);
            if (part <= 0)
                break;
            got += static_cast<std::size_t>(part);
        }
        bytes.resize(got);
        return bytes;
    }

private:
    int mSocket = -1;
    bool mConnected = false;
};

// One send of the recording: a payload to some of the connections, as one frame each or as one frame to many.
struct Send
{
    std::vector<std::size_t> to; // indexes of the connections
    bool toMany;
    std::uint8_t category;
    std::size_t length; // payload bytes
};

class FrameBytes : public GameServerTest
{
protected:
    // Four raw peers receive a recorded mix of frames over three flushes; each stream is compared byte for byte.
    void Exchange();

    // The frame a connection is to receive: built, keyed and scrambled the way the protocol defines it.
    std::string ExpectedFrame(const std::string& payload, std::uint8_t row, std::uint32_t seq) const
    {
        const auto tlen = static_cast<std::uint16_t>(sizeof(PacketHeader) + payload.size());
        const bool scrambled = !payload.empty() && static_cast<std::uint8_t>(payload[0]) != CONSOLE_CATEGORY;
        // A scrambled first byte of 14 would read as a console frame: the next row that avoids it is taken.
        for (int tried = 0; scrambled && tried < 16 &&
                            ((static_cast<std::uint8_t>(payload[0]) ^ mTable[row][0]) == CONSOLE_CATEGORY);
             ++tried)
            row = (row + 1) & 0x0F;
        std::string frame(sizeof(PacketHeader), '\0');
        frame[0] = static_cast<char>(0x80 | row);
        frame[1] = static_cast<char>(TOS_SERVER_MESSAGE);
        frame[2] = static_cast<char>(tlen & 0xFF);
        frame[3] = static_cast<char>(tlen >> 8);
        for (int i = 0; i < 4; ++i)
            frame[4 + i] = static_cast<char>(seq >> (8 * i));
        for (std::size_t i = 0; i < payload.size(); ++i)
            frame += scrambled ? static_cast<char>(payload[i] ^ mTable[row][i % 3]) : payload[i];
        return frame;
    }
};
} // namespace

// Filed by the game thread alone and by four workers (each connection in another part): the same bytes.
TEST_F(FrameBytes, AMixOfFramesToOneAndToManyArrivesAsTheFrameLayoutDefines)
{
    Start();
    for (const std::uint32_t workers : {1u, 4u})
    {
        SCOPED_TRACE(testing::Message() << workers << " filing workers");
        cWorkerPool pool(workers);
        mGame->Sessions().SetFrameWorkers(&pool);
        Exchange();
        mGame->Sessions().SetFrameWorkers(nullptr);
        if (HasFatalFailure())
            return;
    }
}

void FrameBytes::Exchange()
{
    // Connection 3 reads slowly: its socket takes little, and its first flush's output is more than one flush hands
    // over, so it goes out over several flushes and partial writes.
    constexpr std::size_t kPeers = 4, kSlow = 3;
    std::vector<std::unique_ptr<cRawPeer>> peers;
    std::vector<PerSocketContext*> connections;
    std::vector<SOCKET> handles;
    for (std::size_t i = 0; i < kPeers; ++i)
    {
        peers.push_back(std::make_unique<cRawPeer>(mGame->GetListenPort(), i == kSlow ? 4096 : 0));
        ASSERT_TRUE(peers.back()->Connected());
        ASSERT_EQ(peers.back()->Read(sizeof(PacketHeader)).size(), sizeof(PacketHeader)); // the welcome: accepted
        connections.push_back(Newest());
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(connections.back(), 9100 + static_cast<std::uint32_t>(i)));
        handles.push_back(connections.back()->socket);
    }
    const std::vector<std::vector<Send>> flushes{
        {{{0}, false, NM_CHAT, 40},
         {{0, 1, 2, 3}, true, NM_CHAT, 120},
         {{3}, false, NM_CHAT, 15000},
         {{1, 3}, true, NM_PARTY, 9000},
         {{3}, false, NM_CHAT, 15000},
         {{2}, false, CONSOLE_CATEGORY, 30}, // a console payload goes plain
         {{0, 2, 3}, true, NM_CHAT, 0},      // a header alone goes plain
         {{3}, false, NM_CHAT, 15000},
         {{0, 1}, true, CONSOLE_CATEGORY, 12}},
        {{{1, 2}, true, NM_NPC, 2},
         {{1}, false, NM_NPC, 3},
         {{0, 1, 2, 3}, true, NM_CHAT, 16000}},
        {{{2, 0, 3}, true, NM_PARTY, 77}, {{0}, false, NM_CHAT, 1}},
    };
    constexpr std::uint32_t kSeed = 20261218;
    std::minstd_rand rows(kSeed);
    std::vector<std::string> expected(kPeers);
    std::vector<std::uint32_t> seq(kPeers, 1); // the welcome was frame 1
    mGame->Sessions().SeedKeyRows(kSeed);
    std::uint8_t fill = 0;
    for (const std::vector<Send>& sends : flushes)
    {
        cCSLock lock(mGame->Lock());
        for (const Send& send : sends)
        {
            std::string payload(send.length, '\0');
            for (char& byte : payload)
                byte = static_cast<char>(fill += 37);
            if (!payload.empty())
                payload[0] = static_cast<char>(send.category);
            std::vector<SOCKET> to;
            for (const std::size_t peer : send.to)
                to.push_back(handles[peer]);
            if (send.toMany)
            {
                // One key row for all its recipients.
                const auto row = static_cast<std::uint8_t>(rows() & 0x0F);
                for (const std::size_t peer : send.to)
                    expected[peer] += ExpectedFrame(payload, row, ++seq[peer]);
                mGame->Sessions().SendDataToEach(to, payload.data(), static_cast<std::uint32_t>(payload.size()));
                continue;
            }
            for (const std::size_t peer : send.to)
            {
                expected[peer] += ExpectedFrame(payload, static_cast<std::uint8_t>(rows() & 0x0F), ++seq[peer]);
                ASSERT_TRUE(mGame->Sessions().SendDataByHandle(handles[peer], payload.data(),
                                                               static_cast<std::uint32_t>(payload.size())));
            }
        }
        mGame->Sessions().IoContextPresent();
    }
    // What waits beyond a flush's worth goes out at the next flushes.
    ASSERT_TRUE(WaitUntil([&] {
        cCSLock lock(mGame->Lock());
        mGame->Sessions().IoContextPresent();
        for (PerSocketContext* connection : connections)
            if (connection->sendLength != 0)
                return false;
        return true;
    }));
    for (std::size_t peer = 0; peer < kPeers; ++peer)
    {
        const std::string received = peers[peer]->Read(expected[peer].size());
        ASSERT_EQ(received.size(), expected[peer].size()) << peer;
        EXPECT_TRUE(received == expected[peer]) << peer << ": first difference at byte "
                                                << std::mismatch(received.begin(), received.end(),
                                                                 expected[peer].begin())
                                                           .first -
                                                       received.begin();
    }
    cCSLock lock(mGame->Lock());
    for (PerSocketContext* connection : connections)
        EXPECT_FALSE(connection->flags & SOCKET_FLAG_CLOSING);
}

// The login server's request to end a member's session, on a running game process with a connected client.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/core/session/PayloadScramble.h"
#include "GameSrv/core/tests/WorldLinkKit.h"
#include "tools/testkit/FrameClient.h"
#include "common/tests/TestPaths.h"

namespace
{
// Runs a game process on a local port, connects frame clients to it and checks that a kick message
// closes the named member's connection, after telling that client, and leaves another member's
// open. Connect ties each client to a member key inside the process, Switch feeds in the login
// server's message, and Closed and SocketOf inspect the connection record. Those records are read
// under the game's lock, because the frame loop may release one meanwhile.
class KickSession : public WorldLink
{
protected:
    void SetUp() override
    {
        WorldLink::SetUp();
        mPrevious = std::filesystem::current_path();
        // The working directory belongs to the whole test process, so the old one is kept for
        // TearDown to put back.
        std::filesystem::current_path(std::filesystem::path(nyra::test::SourceDir()) / "data");
        std::string error;
        const auto table = LoadScrambleTable(SCRAMBLE_FILE, error);
        ASSERT_TRUE(table) << error;
        scramble = *table;
        game = StartedGame(3);
        game->StartUp().mEndAnswerWaitMs = 0;
        // Port 0 lets the system choose a free port; Connect asks for it through GetListenPort.
        ASSERT_TRUE(game->Initialize("127.0.0.1", 0, 1, CLIENT_RECV_BLOCK));
    }
    void TearDown() override
    {
        game.reset();
        std::filesystem::current_path(mPrevious);
        WorldLink::TearDown();
    }
    // A connected client whose member check gave it the key `memberIdx`.
    PerSocketContext* Connect(cFrameClient& client, std::uint32_t memberIdx)
    {
        EXPECT_TRUE(client.Connect("127.0.0.1", game->GetListenPort()));
        // Once the welcome has arrived the process has taken the connection, so the search below
        // can find its record.
        const auto welcome = client.ReadFrame();
        EXPECT_TRUE(welcome && welcome->header.tos == TOS_SERVER_WELCOME);
        cCSLock lock(game->Lock());
        // The new connection is recognised by its key still being 0. Clients must therefore
        // connect one at a time, and memberIdx must not be 0, or the next call could pick this
        // record again.
        for (PerSocketContext* c = game->SocketContextPool().GetBusyHead(); c; c = c->next)
            if (c->key == 0)
            {
                EXPECT_TRUE(game->SocketContextPool().RegisterKey(c, memberIdx));
                return c;
            }
        return nullptr;
    }
    // Closing, or already released by the frame loop (the record then no longer holds `socket`).
    bool Closed(PerSocketContext* connection, SOCKET socket)
    {
        cCSLock lock(game->Lock());
        return (connection->flags & SOCKET_FLAG_CLOSING) != 0 || connection->socket != socket;
    }
    SOCKET SocketOf(PerSocketContext* connection)
    {
        cCSLock lock(game->Lock());
        return connection->socket;
    }

    ScrambleTable scramble{};
    std::unique_ptr<cGameProcess> game;

private:
    std::filesystem::path mPrevious;
};
} // namespace

TEST_F(KickSession, TheConnectedMemberIsToldAndClosedOthersAreLeftAlone)
{
    cFrameClient kicked, other;
    PerSocketContext* kickedConnection = Connect(kicked, 4242);
    PerSocketContext* otherConnection = Connect(other, 4243);
    ASSERT_NE(kickedConnection, nullptr);
    ASSERT_NE(otherConnection, nullptr);
    // Taken before the kick, since Closed needs the old socket to notice a record that was already
    // released.
    const SOCKET kickedSocket = SocketOf(kickedConnection), otherSocket = SocketOf(otherConnection);

    // No client holds 9999: the message still counts as handled, and the check on 4243 below
    // covers it too.
    EXPECT_TRUE(Switch(cLinkPeer::Bytes(sKickSessionMsg{SERVER_MSG_KICK_SESSION, 9999})));
    EXPECT_TRUE(Switch(cLinkPeer::Bytes(sKickSessionMsg{SERVER_MSG_KICK_SESSION, 4242})));
    EXPECT_TRUE(Closed(kickedConnection, kickedSocket));
    EXPECT_FALSE(Closed(otherConnection, otherSocket));

    const auto frame = kicked.ReadFrame();
    ASSERT_TRUE(frame) << kicked.LastError();
    EXPECT_EQ(frame->header.tos, TOS_SERVER_MESSAGE);
    std::vector<char> whole(sizeof(PacketHeader) + frame->payload.size());
    std::memcpy(whole.data(), &frame->header, sizeof(PacketHeader));
    std::memcpy(whole.data() + sizeof(PacketHeader), frame->payload.data(), frame->payload.size());
    // Running the scramble over the received frame gives back the plain payload. It works on
    // header and payload in one buffer, hence the copy into `whole`.
    ScramblePayload(scramble, frame->header.Ver(), frame->header.tlen, whole.data());
    EXPECT_EQ(std::vector<char>(whole.begin() + sizeof(PacketHeader), whole.end()),
              (std::vector<char>{NM_USER, NM_USER_KICK_SESSION}));
}

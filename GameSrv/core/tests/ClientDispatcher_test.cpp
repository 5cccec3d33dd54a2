// The client-request dispatcher through real connections and the per-connection pass: connection gates, unknown
// categories, the state gate before the protocol bound, the game-master gate, minimum lengths, refusals and a
// handler's exception.
#include <stdexcept>

#include "GameSrv/core/tests/GameServerFixture.h"

#include "common/Clock.h"

namespace
{
// Test rows of the console category (plain frames, no player needed).
HandlerOutcome Ack(cGameProcess& game, const ClientRequest& request)
{
    // The answer carries the request's protocol plus one: request 1 is answered by 2 and request 7
    // by 8. The tests tell by that number which request was answered.
    return game.Sessions().SendAck(request.connection, request.Category(), request.Protocol() + 1);
}
enum class eTestRefusal : std::uint32_t
{
    Seven = 7,
};
HandlerOutcome RefuseSeven(cGameProcess&, const ClientRequest&)
{
    // The enum value travels through the outcome to the client: the refusal test reads the same 7
    // from the reply's result field.
    return Refuse(eTestRefusal::Seven);
}
HandlerOutcome Fail(cGameProcess&, const ClientRequest&)
{
    throw std::runtime_error("broken handler");
}

// Takes ints so that message constants and values such as 0xFF fit in one list. Each is narrowed
// to one byte, and 0xFF later shows in the log as -1.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int byte : bytes)
        text += static_cast<char>(byte);
    return text;
}

class ClientDispatcher : public GameServerTest
{
protected:
    void SetUp() override
    {
        GameServerTest::SetUp();
        Start();
        // Lengths count the two head bytes, so a u32 request is 2 + 4 = 6. The required state is
        // 0, which lets a connection send these before any login. The tail of protocol 7 has its
        // count at offset 2, one byte wide, with entries of 2 bytes and at most 3 of them.
        const HandlerRow rows[] = {{NM_HELMDESK, 1, 6, 6, 0, Ack, "test: u32 -> ack"},
                                   {NM_HELMDESK, 3, 2, 2, 0, RefuseSeven, "test: refused with 7"},
                                   {NM_HELMDESK, 5, 2, 2, 0, Fail, "test: throws"},
                                   {NM_HELMDESK, 7, 3, 3, 0, Ack, "test: u8 count, count x u16 -> ack", 0,
                                    Tail(2, 1, 2, 3)}};
        std::string error;
        ASSERT_TRUE(mGame->Handlers().Add(rows, error)) << error;
    }

    // Both ends of one connection. The client end is owned here; the record belongs to the server,
    // and its pointer is only borrowed.
    struct Peer
    {
        std::unique_ptr<cWorldClient> client;
        PerSocketContext* connection;
    };
    // A connection whose session is set by `state` before anything is sent.
    Peer Open(const std::function<void(clientInfo&, PerSocketContext*)>& state = {})
    {
        // A braced list is evaluated from left to right, so the connection exists before the
        // newest record is asked for. The other order would pick up an earlier connection's
        // record.
        Peer peer{Connect(), Newest()};
        if (state)
        {
            // Session and flags are shared with the server's threads, so they are changed only
            // under the game lock.
            cCSLock lock(mGame->Lock());
            state(GetClientInfo(peer.connection), peer.connection);
        }
        return peer;
    }
    // Sends the payload (console frames plain, others scrambled) and runs one pass once it is buffered.
    void Deliver(Peer& peer, const std::string& payload)
    {
        const bool console = !payload.empty() && payload[0] == char(NM_HELMDESK);
        ASSERT_TRUE(console ? peer.client->SendConsole(payload.data(), payload.size())
                            : peer.client->Send(payload.data(), payload.size()));
        // The 8 is the frame header, so a payload of 2 bytes is complete at 10. A pass run before
        // the whole frame is in would not reach the dispatcher with it.
        ASSERT_TRUE(WaitBuffered(peer.connection, static_cast<std::uint32_t>(8 + payload.size())));
        mGame->SocketManager(TickMs());
    }
    // True when the server closed the connection without sending anything first.
    bool ClosedSilently(Peer& peer)
    {
        // A read that fails for another reason does not count as a close. Both error texts are
        // accepted because TCP may report a reset instead of an orderly end when a socket closes
        // with input unread.
        const auto frame = peer.client->Read();
        const std::string error = peer.client->LastError();
        return !frame && (error == "End of file" || error == "Connection reset by peer");
    }
    // The connection is still the one accepted and not closing.
    bool StillOpen(Peer& peer)
    {
        // Both conditions are read under one lock. The flag is needed as well because a closing
        // connection can keep its record for a while.
        cCSLock lock(mGame->Lock());
        return GetClientInfo(peer.connection).generation == peer.connection->socket &&
               !(peer.connection->flags & SOCKET_FLAG_CLOSING);
    }
    bool LogHas(const std::string& prefix)
    {
        // Searching backwards from position 0 can match only at the start of the line. This serves
        // to show that no line of a kind was written, whatever its details.
        for (const std::string& line : Log())
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

// The inventory bit is left out on purpose of the requests tested: it is enough for NM_PLAYER,
// while NM_ITEM needs that bit too. The indexes 77 and 5 are the ones the expected log lines
// quote. No player object is made.
void InWorld(clientInfo& client, PerSocketContext*)
{
    client.complete.member = client.complete.character = client.complete.gameIn = 1;
    client.memberIdx = 77;
    client.characterIdx = 5;
}
} // namespace

TEST_F(ClientDispatcher, ConnectionGatesDropEvenAnUnknownCategory)
{
    // Each entry closes one gate alone, so that none can hide behind another.
    const std::function<void(clientInfo&, PerSocketContext*)> gates[] = {
        [](clientInfo&, PerSocketContext* connection) { connection->flags |= SOCKET_FLAG_KEY_GONE; },
        [](clientInfo& client, PerSocketContext*) { client.request.gameToGame = 1; },
        [](clientInfo& client, PerSocketContext*) { client.request.returnChannel = 1; },
        [](clientInfo& client, PerSocketContext*) { client.complete.gameToGame = 1; },
    };
    for (const auto& gate : gates)
    {
        Peer peer = Open(gate);
        // Category 4 is unknown and would close an ungated connection with a log line. Staying
        // open without one shows that the gate was asked first.
        Deliver(peer, Bytes({4, 1}));
        EXPECT_TRUE(StillOpen(peer));
    }
    EXPECT_FALSE(LogHas("END TASK"));
}

TEST_F(ClientDispatcher, UnknownCategoryNamesTheMemberOnlyAfterTheMemberCheck)
{
    Peer stranger = Open();
    Deliver(stranger, Bytes({4, 1}));
    EXPECT_TRUE(ClosedSilently(stranger));
    EXPECT_TRUE(Logged("END TASK - UNKNOWN CATEGORY(=4)::PROTOCOL(=1):INETNUM(=127.0.0.1)."));

    // Index and member bit are set together; with the bit set, the line gains the MEMBER_IDX part
    // that the stranger's line lacks.
    Peer member = Open([](clientInfo& client, PerSocketContext*) {
        client.complete.member = 1;
        client.memberIdx = 77;
    });
    // Both bytes are logged as signed values: 0xFF gives -1 and 0xFE gives -2.
    Deliver(member, Bytes({0xFF, 0xFE}));
    EXPECT_TRUE(ClosedSilently(member));
    EXPECT_TRUE(Logged("END TASK - UNKNOWN CATEGORY(=-1)::PROTOCOL(=-2):MEMBER_IDX(=77):INETNUM(=127.0.0.1)."));
}

TEST_F(ClientDispatcher, StateGateComesBeforeTheProtocolBound)
{
    // Membership alone does not open NM_ITEM, and 120 is above its bound of 113. Both checks would
    // object, and the outcome shows which came first: the state gate ignores the request, the
    // bound closes the connection.
    Peer early = Open([](clientInfo& client, PerSocketContext*) { client.complete.member = 1; });
    Deliver(early, Bytes({NM_ITEM, 120}));
    EXPECT_TRUE(StillOpen(early));
    EXPECT_TRUE(Logged("WRONG NM_ITEM::PROTOCOL(=120):MEMBER_IDX(=0):CHARACTER_IDX(=0):INETNUM(=127.0.0.1)."));

    // The same request with the state complete passes the gate and now meets the bound.
    Peer ready = Open([](clientInfo& client, PerSocketContext* connection) {
        InWorld(client, connection);
        client.complete.inventory = 1;
    });
    Deliver(ready, Bytes({NM_ITEM, 120}));
    EXPECT_TRUE(ClosedSilently(ready));
    EXPECT_TRUE(
        Logged("END TASK - UNKNOWN NM_ITEM::PROTOCOL(=120):MEMBER_IDX(=77):CHARACTER_IDX(=5):INETNUM(=127.0.0.1)."));

    // Below the bound the player is looked for next.
    Peer noPlayer = Open(InWorld);
    Deliver(noPlayer, Bytes({NM_PLAYER, 9}));
    EXPECT_TRUE(StillOpen(noPlayer));
    EXPECT_TRUE(Logged("PLAYER IS NULL - NM_PLAYER::PROTOCOL(=9):MEMBER_IDX(=77):CHARACTER_IDX(=5):INETNUM(=127.0.0.1)."));
}

TEST_F(ClientDispatcher, GameMasterGateClosesForOthersEvenOnAnUnknownProtocol)
{
    Peer player = Open(InWorld);
    // 0xFF, logged as -1, is no known protocol, yet the line reports the level, which proves that
    // the game-master gate ran before the protocol was judged.
    Deliver(player, Bytes({NM_CHEAT, 0xFF}));
    EXPECT_TRUE(ClosedSilently(player));
    EXPECT_TRUE(Logged(
        "END TASK - SLEVEL(=0) NM_CHEAT::PROTOCOL(=-1):MEMBER_IDX(=77):CHARACTER_IDX(=5):INETNUM(=127.0.0.1)."));
}

TEST_F(ClientDispatcher, ShortPayloadsClose)
{
    // The NM_HELMDESK row needs 6 bytes, so 4 close the connection and 6 are accepted. A single
    // byte has no protocol to look up and gets a line of its own.
    struct Case
    {
        std::string payload;
        bool member;
        bool closes;
        std::string line; // empty: no line
    } cases[] = {
        // NM_USER takes exactly its length and closes without a line.
        {Bytes({NM_USER, NM_USER_CHANNEL_LIST_REQ, 0}), true, true, ""},
        // The row's state is checked before its length: a client that is not a member is ignored.
        {Bytes({NM_USER, NM_USER_CHANNEL_LIST_REQ, 0}), false, false, ""},
        {Bytes({NM_HELMDESK, 1, 0, 0}), false, true,
         "END TASK - SHORT NM_HELMDESK::PROTOCOL(=1):LENGTH(=4):MEMBER_IDX(=0):CHARACTER_IDX(=0):INETNUM(=127.0.0.1)."},
        {Bytes({NM_HELMDESK, 1, 0, 0, 0, 0}), false, false, ""},
        {Bytes({NM_USER}), false, true, "END TASK - SHORT MESSAGE(=1):INETNUM(=127.0.0.1)."},
    };
    for (const Case& c : cases)
    {
        Peer peer = Open([&](clientInfo& client, PerSocketContext*) { client.complete.member = c.member; });
        // Counted after the connection is set up, so the difference covers the delivery alone and
        // a second, unexpected line would fail the case.
        const std::size_t before = Log().size();
        Deliver(peer, c.payload);
        // A closing record may still be held, so the flag is looked at first; only without it does
        // the client read on to see the end.
        EXPECT_TRUE(c.closes ? IsClosing(peer.connection) || ClosedSilently(peer) : StillOpen(peer))
            << c.payload.size();
        const auto log = Log();
        EXPECT_EQ(log.size() - before, c.line.empty() ? 0u : 1u) << c.payload.size();
        if (!c.line.empty())
        {
            EXPECT_EQ(log.back(), c.line);
        }
    }
}

TEST_F(ClientDispatcher, RefusalGivesExactlyOneResultReplyAndKeepsTheConnection)
{
    Peer peer = Open();
    Deliver(peer, Bytes({NM_HELMDESK, 3}));
    // This request marks the end of the refusal's output: a second reply to the refused one would
    // be read in place of its acknowledgement.
    Deliver(peer, Bytes({NM_HELMDESK, 1, 0, 0, 0, 0}));
    const auto result = peer.client->Read();
    ASSERT_TRUE(result.has_value()) << peer.client->LastError();
    // The frame is 8 header bytes plus the 6 of the result message: 2 for the head and 4 for the
    // result.
    EXPECT_EQ(result->header.tlen, 14);
    MsgResult reply{};
    std::memcpy(&reply, result->payload.data(), sizeof(reply));
    EXPECT_EQ(reply.head.category, NM_HELMDESK);
    EXPECT_EQ(reply.head.protocol, 4);
    EXPECT_EQ(reply.result, 7u);
    // The next frame is already the acknowledgement of the second request.
    const auto ack = peer.client->Read();
    ASSERT_TRUE(ack.has_value());
    EXPECT_EQ(ack->payload, (std::vector<char>{char(NM_HELMDESK), 2}));
}

TEST_F(ClientDispatcher, HandlerExceptionClosesOnlyItsConnection)
{
    Peer broken = Open();
    Peer other = Open();
    ASSERT_TRUE(broken.client->SendConsole(Bytes({NM_HELMDESK, 5}).data(), 2));
    ASSERT_TRUE(other.client->SendConsole(Bytes({NM_HELMDESK, 1, 1, 2, 3, 4}).data(), 6));
    // Both requests are complete before the pass starts, 8 + 2 and 8 + 6 bytes, so the pass has
    // the other client's work to do besides the throwing handler.
    ASSERT_TRUE(WaitBuffered(broken.connection, 10));
    ASSERT_TRUE(WaitBuffered(other.connection, 14));
    mGame->SocketManager(TickMs());
    EXPECT_TRUE(ClosedSilently(broken));
    EXPECT_TRUE(Logged("In BatchComplete Method - MsgRoot(=14,5,2). Throwing 'cGameProcess::SocketManager' exception."));
    EXPECT_TRUE(other.client->ReadMessage(NM_HELMDESK, 2).has_value());
}

TEST_F(ClientDispatcher, ConsoleCategoryOnlyInPlainFrames)
{
    Peer peer = Open();
    // Sent directly, because Deliver would choose a plain frame for this category. The bytes are a
    // valid request otherwise, so only the kind of frame can be at fault.
    ASSERT_TRUE(peer.client->Send(Bytes({NM_HELMDESK, 1, 0, 0, 0, 0}).data(), 6));
    ASSERT_TRUE(WaitBuffered(peer.connection, 14));
    mGame->SocketManager(TickMs());
    EXPECT_TRUE(ClosedSilently(peer));
    EXPECT_TRUE(Logged("END TASK - WRONG TYPE OF SERVICE(=1):INETNUM(=127.0.0.1)."));
}

TEST_F(ClientDispatcher, ADeclaredTailIsCheckedBeforeTheHandler)
{
    const struct
    {
        // The length must cover 3 + count x 2 bytes: a count of 2 needs 7, and 6 are refused. The
        // last payload has all 11 bytes for its count of 4, so only the maximum can reject it.
        std::string payload;
        bool answered;
    } cases[] = {
        {Bytes({NM_HELMDESK, 7, 0}), true},
        {Bytes({NM_HELMDESK, 7, 2, 1, 0, 2, 0}), true},
        {Bytes({NM_HELMDESK, 7, 2, 1, 0, 2}), false},          // the payload holds one and a half entries
        {Bytes({NM_HELMDESK, 7, 4, 1, 0, 2, 0, 3, 0, 4, 0}), false}, // above the maximum of 3
    };
    for (const auto& c : cases)
    {
        Peer peer = Open();
        Deliver(peer, c.payload);
        // Gives the client something to read even when the first request is ignored. Protocol 8
        // first means the tail was accepted, 2 means the handler was skipped.
        Deliver(peer, Bytes({NM_HELMDESK, 1, 0, 0, 0, 0}));
        const auto first = peer.client->Read();
        ASSERT_TRUE(first.has_value()) << peer.client->LastError();
        // An ignored request leaves the second one's acknowledgement first; the connection stays.
        EXPECT_EQ(first->payload, (std::vector<char>{char(NM_HELMDESK), char(c.answered ? 8 : 2)}))
            << c.payload.size();
        EXPECT_TRUE(StillOpen(peer));
    }
}

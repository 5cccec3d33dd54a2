#pragma once
// The character screen through real connections: a game process in its start-up phase (the tests drive the
// per-connection pass), clients whose sessions a test may set, and database results handed to the dispatcher as
// the pools would hand them.
#include <cstring>
#include <functional>
#include <string>

#include "GameSrv/protocol/UserProtocol.h"
#include "GameSrv/core/tests/GameServerFixture.h"
#include "common/Clock.h"

// A member on the character screen.
inline void Member(clientInfo& client)
{
    client.complete.member = 1;
    client.memberIdx = 77;
    client.loginIdx = 9001;
}

class PreGameTest : public GameServerTest
{
protected:
    void SetUp() override
    {
        GameServerTest::SetUp();
        Start();
    }

    struct Peer
    {
        std::unique_ptr<cWorldClient> client;
        PerSocketContext* connection;
        SOCKET socket;
    };
    Peer Open(const std::function<void(clientInfo&)>& state = {})
    {
        Peer peer{Connect(), Newest(), INVALID_SOCKET};
        peer.socket = SocketOf(peer.connection);
        if (state)
        {
            cCSLock lock(mGame->Lock());
            state(GetClientInfo(peer.connection));
        }
        return peer;
    }
    // Sends the payload and runs one pass once it is buffered.
    void Deliver(Peer& peer, const void* payload, std::size_t length, std::uint64_t tick = TickMs())
    {
        ASSERT_TRUE(peer.client->Send(payload, length));
        ASSERT_TRUE(WaitBuffered(peer.connection, static_cast<std::uint32_t>(8 + length)));
        mGame->SocketManager(tick);
    }
    template <class Message>
    void Deliver(Peer& peer, const Message& message, std::uint64_t tick = TickMs())
    {
        Deliver(peer, &message, sizeof(message), tick);
    }
    // Closed by the server without a frame sent first (the close itself may still wait for the next flush).
    bool ClosedSilently(Peer& peer)
    {
        if (!IsClosed(peer))
            return false;
        const auto frame = peer.client->Read();
        const std::string error = peer.client->LastError();
        return !frame && (error == "End of file" || error == "Connection reset by peer");
    }
    bool IsClosed(Peer& peer) { return GameServerTest::IsClosed(peer.connection, peer.socket); }
    bool StillOpen(Peer& peer) { return !IsClosed(peer); }
    // The u32 result of the next frame, which must be the reply `protocol` of NM_USER; -99 when it is another.
    std::int64_t ReplyResult(Peer& peer, std::uint8_t protocol)
    {
        const auto frame = peer.client->Read();
        const auto reply = frame ? RecordAt<MsgResult>(*frame) : std::nullopt;
        if (!reply || reply->head.category != NM_USER || reply->head.protocol != protocol)
            return -99;
        return static_cast<std::int32_t>(reply->result);
    }
    template <class Record>
    static Record As(const PostedRequest& post)
    {
        Record record{};
        std::memcpy(&record, post.record.data(), std::min(sizeof(record), post.record.size()));
        return record;
    }
    // Hands a result to the dispatcher for the connection: `record` (and `extra` behind it) in the buffer.
    void Answer(Peer& peer, std::uint32_t code, const void* record, std::size_t length, std::uint32_t requestResult = 0,
                const std::string& extra = {})
    {
        HandResult(peer.connection, code, record, length, requestResult, extra);
    }
    template <class Record>
    void Answer(Peer& peer, std::uint32_t code, const Record& record, std::uint32_t requestResult = 0,
                const std::string& extra = {})
    {
        Answer(peer, code, &record, sizeof(record), requestResult, extra);
    }
};

// A name field from ASCII text, cut to the field.
inline void SetName(void* field, const char* text)
{
    char16_t units[CHARACTER_NAME_UNITS] = {};
    for (std::size_t i = 0; i < CHARACTER_NAME_UNITS && text[i]; ++i)
        units[i] = static_cast<char16_t>(text[i]);
    std::memcpy(field, units, sizeof(units));
}

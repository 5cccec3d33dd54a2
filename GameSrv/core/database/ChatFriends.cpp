// The friend list: the client's insert, update and delete requests, the database's answers (each reloads the lists
// concerned), and the friend news that the other channels send.
#include <algorithm>

#include "GameSrv/core/requests/ChatTalk.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/FriendRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// NM_CHAT 27 friend insert: 17 x u16 name -> NM_CHAT 28 from the database result
HandlerOutcome FriendInsert(cGameProcess& game, const ClientRequest& request, const MsgFriendInsertReq& message)
{
    // Copied to a local array so that the last unit can be forced to zero before the name is
    // compared or stored.
    char16_t name[CHAT_NAME_UNITS] = {};
    std::memcpy(name, message.name, sizeof(name));
    name[CHAT_NAME_UNITS - 1] = 0;
    // These requests are dropped without an answer: too long, an insert still under way, an empty
    // name, or the character's own name. Returning true marks them as handled.
    if (request.length > sizeof(MsgFriendInsertReq) || request.client.commonDb.friendInsert || name[0] == 0 ||
        SameCharacterName(name, request.player->Talk().GetName()))
        return true;
    sFriendInsertRecord record{};
    record.characterIdx = static_cast<std::int32_t>(request.client.characterIdx);
    std::memcpy(record.name, name, sizeof(name));
    // The flag passed here is the one that the result table names for this request; it is also
    // what the test above sees as an insert under way.
    game.Post<SQL_GAME_PROCESS_FRIEND_INSERT>(request.connection, record, COMMONDB_FRIEND_INSERT);
    return true;
}

// NM_CHAT 29 friend delete and 31 friend update: u32 friend's character index -> the lists reloaded
HandlerOutcome FriendKey(cGameProcess& game, const ClientRequest& request, const MsgFriendKeyReq& message)
{
    // One handler serves both protocols, and the protocol decides flag and query. As the flags
    // differ, a delete and an update may be under way together, but not two of the same kind.
    const bool remove = request.Protocol() == NM_CHAT_FRIEND_DELETE_REQ;
    const std::uint32_t flag = remove ? COMMONDB_FRIEND_DELETE : COMMONDB_FRIEND_UPDATE;
    if (Word(request.client.commonDb) & flag)
        return true;
    sFriendKeyRecord record{};
    record.friendIdx = static_cast<std::int32_t>(message.friendIdx);
    record.characterIdx = static_cast<std::int32_t>(request.client.characterIdx);
    if (remove)
        game.Post<SQL_GAME_PROCESS_FRIEND_DELETE>(request.connection, record, flag);
    else
        game.Post<SQL_GAME_PROCESS_FRIEND_UPDATE>(request.connection, record, flag);
    return true;
}

// Gives null for index 0 and for a missing manager too, so callers need only the one test.
cPlayer* LocalPlayer(std::uint32_t characterIdx)
{
    return OBJECTMANAGER != nullptr && characterIdx != 0 ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}
} // namespace

// The select is posted without a connection, so its answer finds the player by the index in the
// row.
bool cGameProcess::ReloadFriendList(cPlayer& player)
{
    const sCharacterLoadRecord load{static_cast<std::int32_t>(player.GetCharacterIdx()), 0};
    const bool posted = Post<SQL_GAME_PROCESS_FRIEND_SELECT>(load);
    // Marked only when the request went out; otherwise the list would wait for an answer that
    // cannot come.
    if (posted)
        player.Talk().Friends().SetLoadPending();
    return posted;
}

void cGameProcess::FriendListLoaded(const PerIoContext& context)
{
    sFriendSelectRecord record{};
    // The raw buffer is copied into a record of its own before its fields are read, which avoids
    // reading through a pointer of another type.
    std::memcpy(&record, context.buffer, sizeof(record));
    cPlayer* player = LocalPlayer(static_cast<std::uint32_t>(record.characterIdx));
    // The player may have left while the query ran. The count is capped at FRIEND_LIST_SIZE, so
    // that a larger number in the row cannot lead past its entries, and a list that Load turns
    // down is not sent.
    if (player == nullptr ||
        !player->Talk().Friends().Load(record.rows, std::min<std::uint32_t>(record.count, FRIEND_LIST_SIZE)))
        return;
    player->Chat().SendFriendList();
    player->Chat().SendFriendListPacket();
}

// Serves all three changes: inserted is set only for an insert, the one change that is answered
// with a result. For an update or a delete it is null and the method goes straight to the reloads.
void cGameProcess::FriendChanged(PerSocketContext* connection, const sFriendInsertRecord* inserted,
                                 std::int32_t friendIdx)
{
    cPlayer* player = LocalPlayer(Sessions().Session(connection).characterIdx);
    if (player == nullptr)
        return;
    if (inserted)
    {
        Sessions().SendResult(connection, NM_CHAT, NM_CHAT_FRIEND_INSERT_RESULT,
                              static_cast<std::uint32_t>(inserted->result));
        // A refused insert changed nothing, so no list needs to be read again.
        if (inserted->result != 0)
            return;
    }
    const auto other = static_cast<std::uint32_t>(friendIdx);
    ReloadFriendList(*player);
    // A friendship shows in two lists, so the other side is reloaded as well when he is on this
    // server.
    if (cPlayer* friendHere = LocalPlayer(other))
        ReloadFriendList(*friendHere);
}

// Type 11: 5 a friend state (protocol 49) or value (50), client-shaped, naming the friends to tell.
void cWorldLink::FriendStatus(std::uint32_t originId, const char* body, std::uint32_t length)
{
    AssertGameThread();
    // The second byte of the body is the protocol. The length is tested along with it, because the
    // whole relay is copied out below.
    if (body[1] == static_cast<char>(NM_CHAT_FRIEND_STATE_RELAY) && length >= sizeof(MsgFriendStateRelay))
    {
        MsgFriendStateRelay news;
        std::memcpy(&news, body, sizeof(news));
        // The news names all the friends to tell; those who are not on this server are passed
        // over. The origin's id gives the channel on which the character was reported.
        for (const std::uint32_t id : FriendIdsOf(news))
            if (cPlayer* player = LocalPlayer(id))
                player->Chat().RecvFriendState(news.characterIdx, news.level, news.job, news.map, news.online,
                                        ChannelOfId(originId));
    }
    else if (body[1] == static_cast<char>(NM_CHAT_FRIEND_VALUE_RELAY))
    {
        MsgFriendValueRelay news;
        std::memcpy(&news, body, sizeof(news));
        for (const std::uint32_t id : FriendIdsOf(news))
            if (cPlayer* player = LocalPlayer(id))
                player->Chat().RecvFriendOutlook(news.characterIdx, news.value);
    }
}

bool AddFriendHandlers(cHandlerTable& table, std::string& error)
{
    // FriendKey stands in two rows and tells them apart by the protocol of the request.
    constexpr HandlerRow rows[] = {
        MakeRow<FriendInsert>(NM_CHAT, NM_CHAT_FRIEND_INSERT_REQ, 0,
                              "NM_CHAT 27 friend insert: 17 x u16 name -> NM_CHAT 28"),
        MakeRow<FriendKey>(NM_CHAT, NM_CHAT_FRIEND_DELETE_REQ, 0,
                           "NM_CHAT 29 friend delete: u32 friend -> the list reloaded"),
        MakeRow<FriendKey>(NM_CHAT, NM_CHAT_FRIEND_UPDATE_REQ, 0,
                           "NM_CHAT 31 friend update: u32 friend -> the list reloaded"),
    };
    return table.Add(rows, error);
}

namespace
{
// The record's address is passed on only for the length of this call; FriendChanged does not keep
// it.
void FriendInserted(const sFriendInsertRecord& record, const GameResult& r)
{
    r.game.FriendChanged(r.connection, &record, record.friendIdx);
}
void FriendKeyChanged(const sFriendKeyRecord& record, const GameResult& r)
{
    r.game.FriendChanged(r.connection, nullptr, record.friendIdx);
}
} // namespace

// The select is a ServerRequest because it is posted without a connection. The other three carry
// the same flags as their posts.
GAME_RESULTS(gChatFriendsResults,
             ServerRequest(SQL_GAME_PROCESS_FRIEND_SELECT,
                           [](const GameResult& r) { r.game.FriendListLoaded(r.context); }),
             MarkedRequest<SQL_GAME_PROCESS_FRIEND_INSERT, FriendInserted>(COMMONDB_FRIEND_INSERT),
             MarkedRequest<SQL_GAME_PROCESS_FRIEND_UPDATE, FriendKeyChanged>(COMMONDB_FRIEND_UPDATE),
             MarkedRequest<SQL_GAME_PROCESS_FRIEND_DELETE, FriendKeyChanged>(COMMONDB_FRIEND_DELETE));

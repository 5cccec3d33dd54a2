// The per-connection pass of every game frame: housekeeping and the keep-alive deadline, the buffered frames
// through the dispatcher, the deferred requests, the exits to the character list or another server, and the
// staged save of a closing connection until its record can be released.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/CharacterRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerQuestFlow.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/protocol/PlayerProtocol.h"

namespace
{
constexpr std::uint32_t LOGIN_UPDATE_MS = 90000;
constexpr std::uint32_t CHARACTER_TTL_MS = 90000;
constexpr std::uint32_t DECAY_MS = 10000;
constexpr std::uint64_t RELEASE_WAIT_MS = 2000;

// The quest list and the NPCs' offers when due, and the quests in progress saved every five minutes.
void PassQuests(cGameProcess& game, clientInfo& client, std::uint64_t tick)
{
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(client.characterIdx) : nullptr;
    if (!player)
        return;
    cQuestFlow quests(*player);
    if (client.request.quest)
    {
        client.request.quest = 0;
        quests.SendQuestList(game.GetAccumTime());
        quests.SendNewQuestList();
    }
    if (client.questSaveTick < tick)
    {
        client.questSaveTick = tick + QUEST_SAVE_MS;
        cGamePort posts = cGamePort::ForServer(&game);
        quests.SaveQuestUpdate(posts, game.GetAccumTime());
    }
}
} // namespace

void cGameProcess::SocketManager(std::uint64_t tick)
{
    if (!mSocketContextPool)
        return;
    cCSLock lock(mLock);
    for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection;)
    {
        // The record may be released below.
        PerSocketContext* next = connection->next;
        clientInfo& client = Sessions().Session(connection);
        if (client.complete.member && client.loginUpdateTick < tick)
        {
            const sLoginUpdateRecord update{static_cast<std::int32_t>(client.loginIdx)};
            PostRequest<SQL_GAME_PROCESS_LOGIN_UPDATE>(connection, update);
            client.loginUpdateTick = tick + LOGIN_UPDATE_MS;
        }
        if (client.gameInCounted && Word(client.gameInDb) == 0)
        {
            if (mGameInCount > 0)
                --mGameInCount;
            client.gameInCounted = 0;
        }
        Sessions().PollConnection(connection, mFrameScratch);
        // A closing connection is not closed again on every pass.
        if (!(connection->flags & SOCKET_FLAG_CLOSING) && Sessions().KeepAliveExpired(connection))
            Sessions().CloseSocket(connection);
        DispatchFrames(connection, tick);
        if (!(connection->flags & SOCKET_FLAG_CLOSING))
        {
            PerformDeferred(connection, tick);
            PerformExits(connection, tick);
        }
        else
            CloseSave(connection);
        connection = next;
    }
    if (mNextDecayTick < tick)
    {
        for (std::uint32_t* count : {&mSelectCount, &mGameInCount, &mSaveCount})
            if (*count > 0)
                --*count;
        mNextDecayTick = tick + DECAY_MS;
    }
}

void cGameProcess::CloseSave(PerSocketContext* connection)
{
    if (UpdateComplete(connection, true, false))
        connection->flags |= SOCKET_FLAG_RELEASE;
    // A reply queued just before the close (a refusal, a kick notice) goes out with the next flush, and the write
    // of it must end before the release closes the stream; releasing the record first would drop it. A client
    // that does not read holds its record at most RELEASE_WAIT_MS.
    if (!(connection->flags & SOCKET_FLAG_RELEASE) || connection->sendLength != 0)
        return;
    clientInfo& session = GetClientInfo(connection);
    const std::uint64_t now = GetClock();
    if (session.releaseBy == 0)
        session.releaseBy = now + RELEASE_WAIT_MS;
    if (OutputDrained(connection) || now >= session.releaseBy)
        Sessions().ReleaseConnection(connection);
}

void cGameProcess::ReleaseClosed()
{
    cCSLock lock(mLock);
    for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection;)
    {
        PerSocketContext* next = connection->next;
        if (connection->flags & SOCKET_FLAG_CLOSING)
            CloseSave(connection);
        connection = next;
    }
}

void cGameProcess::DispatchFrames(PerSocketContext* connection, std::uint64_t tick)
{
    if (mFrameScratch.empty() || (connection->flags & SOCKET_FLAG_CLOSING))
        return;
    for (std::size_t position = 0; position < mFrameScratch.size();)
    {
        const char* frame = mFrameScratch.data() + position;
        bool keep = false;
        try
        {
            keep = BatchComplete(tick, connection, frame);
        }
        catch (...)
        {
            // One request's failure ends its own connection only.
            WriteLog("In BatchComplete Method - MsgRoot(=%d,%d,%d). Throwing 'cGameProcess::SocketManager' exception.",
                     mMsgCategory, mMsgProtocol, mMsgLength);
        }
        if (!keep)
        {
            Sessions().CloseSocket(connection);
            return;
        }
        position += ReadPacketHeader(frame).tlen;
    }
}

void cGameProcess::PerformDeferred(PerSocketContext* connection, std::uint64_t tick)
{
    clientInfo& client = Sessions().Session(connection);
    if (client.complete.gameIn)
    {
        // The equipment changed: the abilities now, the status in the character's next frame update.
        if (client.complete.inventory && client.request.calcAbility)
        {
            client.request.calcAbility = 0;
            if (cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(client.characterIdx) : nullptr)
                player->Combat().CalcAbility();
        }
        MapChangeStep(connection, client);
        return;
    }
    if (client.request.channelList && client.channelListTick < tick &&
        Sessions().SendChannelList(connection, mChannelNo, mLink->GetChannelTable()))
        client.request.channelList = 0;
    if (client.request.characterList && client.characterListTick < tick)
    {
        // The list's rows follow the record; the requester posts a little more than the record.
        const sCharacterListRecord record{static_cast<std::int32_t>(client.memberIdx), 0, 0};
        if (PostRequest<SQL_GAME_PROCESS_CHARACTER_LIST>(connection, record, COMMONDB_CHARACTER_LIST))
            client.request.characterList = 0;
    }
    if (client.request.characterSelect && !client.commonDb.characterSelect && mSelectCount < LOAD_PLACES &&
        mGameInCount < LOAD_PLACES)
    {
        if (client.complete.gameToGame)
        {
            WriteLog("CriticalError - Already Complete::gameToGame");
            client.request.characterSelect = 0;
        }
        else if (client.complete.character)
            client.request.characterSelect = 0;
        else
        {
            // A select that cannot be posted stays requested and is tried again on the next pass.
            sCharacterSelectRecord record{};
            record.requestedIdx = static_cast<std::int32_t>(client.characterIdx);
            record.memberIdx = static_cast<std::int32_t>(client.memberIdx);
            if (PostRequest<SQL_GAME_PROCESS_CHARACTER_SELECT>(connection, record, COMMONDB_CHARACTER_SELECT))
            {
                ++mSelectCount;
                client.request.characterSelect = 0;
            }
        }
    }
    // Every world-entry load is in: the status with them, and the detail record before the entry goes on.
    if (client.statusPending && Word(client.gameInDb) == 0)
    {
        if (cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(client.characterIdx) : nullptr)
        {
            player->Influences().InfluenceProcessStart();
            player->Combat().RecalcPlayerStatus();
            player->Sight().SendCharacterDetail();
        }
        client.statusPending = 0;
    }
    GameIn(connection, client);
}

void cGameProcess::PerformExits(PerSocketContext* connection, std::uint64_t tick)
{
    clientInfo& client = Sessions().Session(connection);
    if (client.request.gameOut && UpdateComplete(connection, false, false))
    {
        Sessions().SendResult(connection, NM_PLAYER, NM_PLAYER_GAMEOUT_RESULT, 0);
        client.ResetKeepingSession();
        client.complete.member = 1;
    }
    if (((client.request.gameToGame && tick >= client.gameToGameAt) || client.request.returnChannel) &&
        UpdateComplete(connection, false, false))
    {
        const bool returning = client.request.returnChannel;
        client.ResetKeepingSession();
        client.complete.member = 1;
        sGameToGameRecord record{};
        record.loginIdx = static_cast<std::int32_t>(client.loginIdx);
        record.serverNo = static_cast<std::int32_t>(client.gotoCID >> 16);
        record.channelNo = static_cast<std::int32_t>(client.gotoCID & 0xFFFF);
        record.fromChannel = static_cast<std::int32_t>(mChannelNo);
        record.characterIdx = static_cast<std::int32_t>(client.characterIdx);
        record.flag = 1;
        const bool posted =
            PostRequest<SQL_GAME_PROCESS_GAME_TO_GAME>(connection, record, COMMONDB_GAME_TO_GAME);
        client.complete.gameToGame = posted;
        // A return from a PvP channel is logged with the channel below it, once the move is on its way.
        if (posted && returning && (mChannelNo == 101 || mChannelNo == 102))
            mLogWriter.LogReservedEvent(static_cast<std::uint16_t>(mChannelNo - 1), client.characterIdx,
                                        client.memberIdx);
        // A move that cannot be posted is asked for again on the next pass instead of stranding the client.
        if (!posted)
        {
            client.request.gameToGame = !returning;
            client.request.returnChannel = returning;
        }
    }
    if (client.complete.character && client.characterTtlTick < tick)
    {
        RequestCharacterTtl(client.characterIdx, CHARACTER_TTL_MS, mChannelNo);
        client.characterTtlTick = tick + CHARACTER_TTL_MS;
    }
    if (client.complete.option && client.request.option)
    {
        client.request.option = 0;
        MsgRoot msg;
        char* payload = Sessions().GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_OPTION);
        const MsgPlayerOption option{{NM_PLAYER, NM_PLAYER_OPTION}, client.playerOption, 0};
        std::memcpy(payload, &option, sizeof(option));
        Sessions().SendPacket(msg, sizeof(option));
    }
    // The bag is shown once the character is in the world.
    if (client.complete.gameIn && client.complete.inventory && client.request.inventory)
    {
        client.request.inventory = 0;
        SendInventory(*this, connection, client);
    }
    if (client.complete.shortcut && client.request.shortcut)
    {
        client.request.shortcut = 0;
        MsgRoot msg;
        char* payload = Sessions().GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_SHORTCUT);
        std::memcpy(payload + sizeof(MsgHead), client.shortcutBlock, SHORTCUT_SENT_SIZE);
        Sessions().SendPacket(msg, sizeof(MsgHead) + SHORTCUT_SENT_SIZE);
    }
    if (client.complete.quest && client.complete.gameIn)
        PassQuests(*this, client, tick);
    if (client.complete.title && client.request.title)
    {
        client.request.title = 0;
        cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(client.characterIdx) : nullptr;
        MsgRoot msg;
        char* payload = player ? Sessions().GetMsgRoot(msg, connection, NM_PLAYER, NM_PLAYER_TITLE_LIST) : nullptr;
        if (payload)
        {
            MsgPlayerTitleList list;
            const std::size_t length = player->Titles().BuildTitleList(list);
            // Copied only into a buffer that holds it.
            if (length > msg.Room())
            {
                Sessions().ReleaseMsgRoot(msg, 0);
                return;
            }
            std::memcpy(payload, &list, length);
            Sessions().SendPacket(msg, static_cast<std::uint32_t>(length));
        }
    }
}

bool cGameProcess::RequestCharacterTtl(std::uint32_t characterIdx, std::uint32_t ttl, std::uint32_t channelNo)
{
    const sCharacterTtlRecord record{static_cast<std::int32_t>(characterIdx), static_cast<std::int32_t>(ttl),
                                      static_cast<std::int32_t>(channelNo)};
    return PostRequest<SQL_GAME_PROCESS_CHARACTER_TTL>(nullptr, record);
}

bool cGameProcess::RequestCharacterUpdate(std::uint32_t memberIdx, const sCharacterUpdateRecord& record, bool forced)
{
    PerSocketContext* connection = memberIdx != 0 ? mSocketContextPool->FindSocketContext(memberIdx) : nullptr;
    if (connection == nullptr || connection->socket == INVALID_SOCKET)
        return false;
    return PostRequest<SQL_GAME_PROCESS_CHARACTER_UPDATE>(connection, record,
                                                          forced ? std::uint32_t{COMMONDB_CHARACTER_UPDATE} : 0u);
}

bool cGameProcess::RequestGameToGame(PerSocketContext* connection, std::uint32_t target)
{
    clientInfo& client = Sessions().Session(connection);
    client.gotoCID = target;
    client.request.gameToGame = 1;
    return true;
}

bool cGameProcess::RequestGameToGame(std::uint32_t memberIdx, std::uint32_t target)
{
    cCSLock lock(mLock);
    PerSocketContext* connection = mSocketContextPool->FindSocketContext(memberIdx);
    return connection && RequestGameToGame(connection, target);
}

bool cGameProcess::RequestReturnChannel(std::uint32_t memberIdx)
{
    cCSLock lock(mLock);
    PerSocketContext* connection = mSocketContextPool->FindSocketContext(memberIdx);
    if (!connection)
        return false;
    clientInfo& client = Sessions().Session(connection);
    if (client.request.returnChannel)
        return false;
    const std::uint32_t channel = client.lastChannel > 0 && client.lastChannel < 23 ? client.lastChannel : 1;
    client.gotoCID = (mServerNo << 16) | channel;
    client.request.returnChannel = 1;
    return true;
}

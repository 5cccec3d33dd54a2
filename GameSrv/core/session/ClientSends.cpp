// The send functions: every message to a client goes into the frame's output journal (a message to many built once
// and referenced by each recipient), which the flush files into the connections' pending output and hands over.
#include <algorithm>
#include <cstring>
#include <vector>

#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/protocol/UserProtocol.h"
#include "GameSrv/world/GridManager.h"

namespace
{
// Writes the frame's total length into its header and repeats it in the context's offset as the
// used byte count, so the two agree. With the 8-byte header a 2-byte payload gives 10. The sum is
// narrowed to 16 bits, so both callers bound the payload by Room() first.
void SetLength(MsgRoot& msg, std::uint32_t payloadLength)
{
    const auto tlen = static_cast<std::uint16_t>(sizeof(PacketHeader) + payloadLength);
    std::memcpy(msg.Frame() + offsetof(PacketHeader, tlen), &tlen, sizeof(tlen));
    msg.context->offset = tlen;
}
} // namespace

// Starts a frame in a send context whose lParam carries the connection, which is how SendPacket
// later knows the recipient without being told. The header states a header-only length until
// SetLength replaces it. A message begun here must end in SendPacket or ReleaseMsgRoot.
char* cSessionHost::NewFrame(MsgRoot& msg, PerSocketContext* connection, std::uint8_t tos)
{
    msg.context = mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_SEND);
    msg.context->lParam = reinterpret_cast<std::uintptr_t>(connection);
    // Key row and frame number are written when the frame is queued.
    WritePacketHeader(msg.Frame(), 1, tos, sizeof(PacketHeader), 0);
    return msg.Payload();
}

char* cSessionHost::GetMsgRoot(MsgRoot& msg, PerSocketContext* connection, std::uint8_t category,
                               std::uint8_t protocol)
{
    char* payload = NewFrame(msg, connection, TOS_SERVER_MESSAGE);
    payload[0] = static_cast<char>(category);
    payload[1] = static_cast<char>(protocol);
    return payload;
}

// On an unknown member it returns null and leaves msg without a context, so the caller must check
// the result before writing to the payload or sending.
char* cSessionHost::GetMsgRoot(MsgRoot& msg, std::uint32_t memberIdx, std::uint8_t category, std::uint8_t protocol)
{
    cCSLock lock(mLock);
    PerSocketContext* connection = mSocketContextPool->FindSocketContext(memberIdx);
    if (!connection)
        return nullptr;
    return GetMsgRoot(msg, connection, category, protocol);
}

// The length counts the whole payload, including the category and protocol bytes at its start. The
// message is spent either way: it is queued or, when too long, given back.
bool cSessionHost::SendPacket(MsgRoot& msg, std::uint32_t length)
{
    if (length > msg.Room())
    {
        // Length 0 marks only the header as used, so the refused length never reaches the
        // context's byte count.
        ReleaseMsgRoot(msg, 0);
        return false;
    }
    SetLength(msg, length);
    return PushSendBuffer(reinterpret_cast<PerSocketContext*>(msg.context->lParam), msg.context);
}

// Gives up a message without sending it. The length is cut to the room, so the used count stays
// within the frame, and the context pointer is cleared because the pool may hand that context out
// again.
void cSessionHost::ReleaseMsgRoot(MsgRoot& msg, std::uint32_t length)
{
    SetLength(msg, std::min(length, msg.Room()));
    ReleaseIoContextOf(msg.context, "ReleaseMsgRoot");
    msg.context = nullptr;
}

// A message that is only its head: the category and protocol bytes written by GetMsgRoot are the
// entire payload.
bool cSessionHost::SendAck(PerSocketContext* connection, std::uint8_t category, std::uint8_t protocol)
{
    MsgRoot msg;
    GetMsgRoot(msg, connection, category, protocol);
    return SendPacket(msg, sizeof(MsgHead));
}

bool cSessionHost::SendAck(std::uint32_t memberIdx, std::uint8_t category, std::uint8_t protocol)
{
    MsgRoot msg;
    if (!GetMsgRoot(msg, memberIdx, category, protocol))
        return false;
    return SendPacket(msg, sizeof(MsgHead));
}

bool cSessionHost::SendResult(PerSocketContext* connection, std::uint8_t category, std::uint8_t protocol,
                              std::uint32_t result)
{
    MsgRoot msg;
    char* payload = GetMsgRoot(msg, connection, category, protocol);
    // Copied as bytes, so the field needs no alignment within the frame.
    std::memcpy(payload + offsetof(MsgResult, result), &result, sizeof(result));
    return SendPacket(msg, sizeof(MsgResult));
}

bool cSessionHost::SendResult(std::uint32_t memberIdx, std::uint8_t category, std::uint8_t protocol,
                              std::uint32_t result)
{
    // Held from the look-up to the end of the send, so that the record found is still the one sent
    // to.
    cCSLock lock(mLock);
    PerSocketContext* connection = mSocketContextPool->FindSocketContext(memberIdx);
    return connection && SendResult(connection, category, protocol, result);
}

// The payload goes out as given: no category or protocol is added here, so it must already begin
// with them.
bool cSessionHost::SendData(std::uint32_t memberIdx, const void* payload, std::uint32_t length)
{
    cCSLock lock(mLock);
    PerSocketContext* connection = mSocketContextPool->FindSocketContext(memberIdx);
    return connection && QueueFrame(connection, TOS_SERVER_MESSAGE, payload, length);
}

// A matching identity is not enough: without the key flag the connection counts as absent, and
// callers send nothing.
PerSocketContext* cSessionHost::ConnectionByHandle(SOCKET handle) const
{
    PerSocketContext* connection = mSocketContextPool->FindBySocket(handle);
    return connection != nullptr && (connection->flags & SOCKET_FLAG_KEY) ? connection : nullptr;
}

bool cSessionHost::SendDataByHandle(SOCKET handle, const void* payload, std::uint32_t length)
{
    cCSLock lock(mLock);
    PerSocketContext* connection = ConnectionByHandle(handle);
    return connection && QueueFrame(connection, TOS_SERVER_MESSAGE, payload, length);
}

void cSessionHost::SendDataToEach(std::span<const SOCKET> handles, const void* payload, std::uint32_t length)
{
    // Leaves before a frame is built that would have no recipient, and without taking the lock.
    if (handles.empty())
        return;
    cCSLock lock(mLock);
    // The hold SealBroadcast gives passes to the journal with AddShared, so nothing is dropped
    // here. A payload too long for a frame yields null and reaches nobody.
    if (cSharedFrame* frame = SealBroadcast(payload, length))
        mJournal.AddShared(frame, reinterpret_cast<const char*>(handles.data()), handles.size());
}

// Uses NewFrame directly because this body has no category and protocol: the address starts at
// payload byte 0, and the header's tos alone tells the message apart.
bool cSessionHost::SendServerMove(PerSocketContext* connection, std::uint32_t address, std::uint16_t port)
{
    MsgRoot msg;
    char* payload = NewFrame(msg, connection, TOS_SERVER_MOVE);
    const MsgServerMove move{address, port};
    std::memcpy(payload, &move, sizeof(move));
    return SendPacket(msg, sizeof(move));
}

// Appends an entry for each open channel behind the space left for the head. The table must hold
// at least LISTED_CHANNELS entries.
bool cSessionHost::SendChannelList(PerSocketContext* connection, std::uint32_t channelNo,
                                   const ChannelTableEntry* channelTable)
{
    MsgRoot msg;
    char* payload = GetMsgRoot(msg, connection, NM_USER, NM_USER_CHANNEL_LIST);
    MsgChannelList head{{NM_USER, NM_USER_CHANNEL_LIST}, channelNo, 0};
    std::uint32_t length = sizeof(head);
    for (std::uint32_t channel = 1; channel <= LISTED_CHANNELS; ++channel)
    {
        // Channels count from 1 and the table from 0. With only channels 1 and 3 open, entries 0
        // and 2 are listed under the numbers 1 and 3, and the count becomes 2.
        const ChannelTableEntry& entry = channelTable[channel - 1];
        if (!entry.open)
            continue;
        const MsgChannelEntry listed{channel, entry.status};
        std::memcpy(payload + length, &listed, sizeof(listed));
        length += sizeof(listed);
        ++head.count;
    }
    // Written last, because the count is known only after the loop.
    std::memcpy(payload, &head, sizeof(head));
    return SendPacket(msg, length);
}

void cSessionHost::SendPacketToList(const PerIoContext* list, const void* payload, std::uint32_t length)
{
    // The list's offset is in bytes: three collected identities leave it at 3 * sizeof(SOCKET),
    // which gives a count of 3.
    const std::uint32_t count = list->offset / sizeof(SOCKET);
    if (count == 0)
        return;
    cCSLock lock(mLock);
    if (cSharedFrame* frame = SealBroadcast(payload, length))
        mJournal.AddShared(frame, list->buffer, count);
}

namespace
{
// The recipients of a grid send: at most 4,096 connections.
constexpr std::uint32_t GRID_LIST_BYTES = 4096 * sizeof(SOCKET);

// One grid send: the recipients collected into a list the game thread keeps (no context taken from the pool),
// then a frame each.
template <class Collect>
bool GridSend(cSessionHost& host, Collect collect, const void* payload, std::uint32_t length)
{
    // Reused by later calls, one buffer for each collector type. This works because AddShared
    // copies the identities out before the call returns; it also means two threads must not run
    // the same kind of send at once.
    static std::vector<char> handles(GRID_LIST_BYTES);
    // Zeroed, so the offset starts at 0. Without a grid manager it stays there, and
    // SendPacketToList returns without sending.
    PerIoContext list{};
    list.buffer = handles.data();
    // Tells the collector how many bytes the list can take.
    list.length = GRID_LIST_BYTES;
    if (GRIDMANAGER)
        collect(*GRIDMANAGER, &list);
    host.SendPacketToList(&list, payload, length);
    return true;
}
} // namespace

// The four grid sends differ only in the collector they pass. Capturing by reference is sound
// because GridSend runs the collector before it returns.
bool cSessionHost::QuickSend(cBaseObject* object, const void* payload, std::uint32_t length)
{
    return GridSend(
        *this, [&](cGridManager& grid, PerIoContext* list) { grid.CollectAroundPlayers(object, list); },
        payload, length);
}

bool cSessionHost::QuickSendExcept(cBaseObject* object, const void* payload, std::uint32_t length)
{
    return GridSend(
        *this,
        [&](cGridManager& grid, PerIoContext* list) { grid.CollectAroundPlayersExcept(object, list); }, payload,
        length);
}

bool cSessionHost::QuickSendMap(cBaseObject* object, const void* payload, std::uint32_t length)
{
    return GridSend(
        *this, [&](cGridManager& grid, PerIoContext* list) { grid.CollectMapPlayers(object, list); },
        payload, length);
}

bool cSessionHost::QuickSendExceptMap(cBaseObject* object, cBaseObject* other, const void* payload,
                                      std::uint32_t length)
{
    return GridSend(
        *this,
        [&](cGridManager& grid, PerIoContext* list) { grid.CollectMapPlayersExcept(object, other, list); }, payload,
        length);
}

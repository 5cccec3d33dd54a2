// Client connections of the session host: the session at accept with its welcome frame, the receive checks and
// buffering on the I/O threads (under the network lock only), the filing of the frame's output and its flush.
#include <arpa/inet.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <asio.hpp>

#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/services/GameLog.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/services/Verbose.h"
#include "GameSrv/protocol/ClientProtocol.h"
#include "common/Clock.h"
#include "common/WorkerPool.h"
#include "common/net/FrameSplitter.h"

namespace
{
void WriteSessionId(char (&sessionId)[SESSION_ID_LENGTH + 1])
{
    uuid_t guid;
    uuid_generate(guid);
    for (std::size_t i = 0; i < sizeof(guid); ++i)
        std::snprintf(sessionId + 2 * i, 3, "%02X", guid[i]);
}
} // namespace

std::string Inetnum(const sockaddr_in& addr)
{
    char text[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof(text));
    return text;
}

clientInfo& cSessionHost::Session(const PerSocketContext* connection)
{
    return *mSessions[connection->index];
}

bool cSessionHost::AcceptComplete(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    cVerbose::TraceAccept(mLock, connection);
    {
        cCSLock net(mNetLock);
        if (mSessions.size() <= connection->index)
        {
            mSessions.resize(connection->index + 1);
            mCloseRequested.resize(connection->index + 1);
            mDeadlines.resize(connection->index + 1);
            mPending.resize(connection->index + 1);
            mEmptyFlushes.resize(connection->index + 1);
        }
        if (!mSessions[connection->index])
            mSessions[connection->index] = std::make_unique<clientInfo>();
        mCloseRequested[connection->index] = 0;
        mDeadlines[connection->index] = connection->timeout;
        connection->netEvent.store(false, std::memory_order_relaxed);
        connection->recvOffset = CLIENT_INFO_SIZE;
        connection->recvLength = 0;
    }
    mPending[connection->index].Clear();
    mEmptyFlushes[connection->index] = 0;
    clientInfo& client = Session(connection);
    client = clientInfo{};
    client.generation = connection->socket;
    WriteSessionId(client.sessionId);
    if (OPTIONS.verbose)
        std::printf("\t[SESSION] %s\n", client.sessionId);

    return QueueFrame(connection, TOS_SERVER_WELCOME, nullptr, 0);
}

bool cSessionHost::RecvPost(PerIoContext* context)
{
    PerSocketContext* connection = nullptr;
    {
        // Only the accept arms a receive this way, and it holds the game lock already.
        cCSLock lock(mLock);
        connection = mSocketContextPool->FindBySocket(context->socket);
    }
    const SOCKET socket = context->socket;
    ReleaseIoContext(context, "RecvPost"); // the first receive waits for bytes without a buffer
    if (!connection)
        return false;
    return ArmReceive(connection, socket, nullptr);
}

bool cSessionHost::ArmReceive(PerSocketContext* connection, SOCKET socket, PerIoContext* partial)
{
    cCSLock net(mNetLock);
    if (socket != connection->socket || mCloseRequested[connection->index])
    {
        if (partial)
            ReleaseIoContextOf(partial, "RecvComplete");
        return false;
    }
    ArmReceiveOn(connection, socket, partial, [this, connection](PerIoContext* context, bool ok, std::uint32_t count) {
        RouteCompletion(
            context, ok, count, [&] { Close(connection, context); }, [&] { RecvComplete(connection, context, count); },
            [&] { SendComplete(connection, context, count); }, [&] { CallbackComplete(connection, context, count); });
    });
    return true;
}

void cSessionHost::Close(PerSocketContext* connection, PerIoContext* context)
{
    {
        cCSLock net(mNetLock);
        if (connection && context->socket == connection->socket)
        {
            mCloseRequested[connection->index] = 1;
            connection->netEvent.store(true, std::memory_order_release);
        }
    }
    ReleaseIoContext(context, "Close");
}

bool cSessionHost::RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes)
{
    cCSLock net(mNetLock);
    if (context->socket != connection->socket)
    {
        ReleaseIoContextOf(context, "RecvComplete");
        return false;
    }
    context->offset += bytes;
    const std::uint32_t available = context->offset;
    const auto take = [&](char* frame, const PacketHeader& header) {
        if (OPTIONS.packet)
            std::printf("GameProcess::RecvComplete::VER:%02x/HLEN:%02x/TOS:%02x/TLEN:%04x/SEQ:%08x\n", header.Ver(),
                        header.Hlen(), header.tos, header.tlen, header.seq);
        switch (header.tos)
        {
        case TOS_CLIENT_SCRAMBLED:
            ScramblePayload(mScramble, header.Ver(), header.tlen, frame);
            return BufferClientFrame(connection, frame, header.tlen);
        case TOS_CONSOLE:
            return BufferClientFrame(connection, frame, header.tlen);
        case TOS_CLIENT_KEEPALIVE:
            return KeepAlive(connection, header);
        default:
            return false;
        }
    };
    // A frame longer than the frame room could never be buffered: close at once rather than wait for it.
    const FrameSplit split = SplitFrames(context->buffer, available, CLIENT_FRAME_ROOM, connection->recvSeq, take);
    if (split.consumed != 0)
        connection->netEvent.store(true, std::memory_order_release);
    if (!split.kept)
    {
        Close(connection, context);
        return false;
    }
    const std::uint32_t position = split.consumed;
    if (position == 0)
        return ArmReceive(connection, context->socket, context);
    // The partial frame that is left moves to the start of a fresh context; with none left, the connection waits
    // for its next bytes holding no buffer.
    const std::uint32_t rest = available - position;
    PerIoContext* next = nullptr;
    if (rest != 0)
    {
        next = mIoContextPool->AllocIoContext(connection->socket, IO_REQUEST_RECV);
        std::memcpy(next->buffer, context->buffer + position, rest);
        next->offset = rest;
    }
    const SOCKET socket = context->socket;
    ReleaseIoContextOf(context, "RecvComplete");
    return ArmReceive(connection, socket, next);
}

bool cSessionHost::BufferClientFrame(PerSocketContext* connection, const char* frame, std::uint16_t tlen)
{
    if (tlen > CLIENT_FRAME_ROOM - connection->recvLength)
    {
        // A client that sends faster than the game thread takes its frames: closed, and said so (the repeats of
        // the line are bounded like every repeated line).
        WriteLog("WARNING - cGameProcess::RecvComplete:Buffered(=%u) + Frame(=%u) over %u bytes:INETNUM(=%s).",
                 connection->recvLength, tlen, CLIENT_FRAME_ROOM, Inetnum(connection->addr).c_str());
        return false;
    }
    std::memcpy(connection->recvBlock + connection->recvOffset + connection->recvLength, frame, tlen);
    connection->recvLength += tlen;
    return true;
}

void cSessionHost::PollConnection(PerSocketContext* connection, std::vector<char>& frames)
{
    frames.clear();
    // Cleared before the look: what an I/O thread does meanwhile sets it again for the next pass.
    if (!connection->netEvent.exchange(false, std::memory_order_acquire))
        return;
    bool closeRequested = false;
    {
        cCSLock net(mNetLock);
        mDeadlines[connection->index] = connection->timeout;
        closeRequested = mCloseRequested[connection->index] != 0;
        if (connection->recvLength != 0)
        {
            char* first = connection->recvBlock + connection->recvOffset;
            frames.assign(first, first + connection->recvLength);
            std::memset(first, 0, connection->recvLength);
            connection->recvLength = 0;
            connection->recvRead = 0;
        }
    }
    // A closing connection has been closed once: it is not closed again on every pass.
    if (closeRequested && !(connection->flags & SOCKET_FLAG_CLOSING))
        CloseSocket(connection);
}

bool cSessionHost::KeepAliveExpired(const PerSocketContext* connection) const
{
    // The network layer stamps the deadline on its own clock, which the game clock need not follow.
    return mDeadlines[connection->index] < TickMs();
}

void cSessionHost::ApplyRequestedClose(PerSocketContext* connection)
{
    // A closing connection has been closed once: it is not closed again on every pass. Only a connection whose
    // I/O side changed since the pass can have been asked to close.
    if ((connection->flags & SOCKET_FLAG_CLOSING) || !connection->netEvent.load(std::memory_order_acquire))
        return;
    bool requested = false;
    {
        cCSLock net(mNetLock);
        requested = mCloseRequested[connection->index] != 0;
    }
    if (requested)
        CloseSocket(connection);
}

void cSessionHost::CloseSocket(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    FileOutput();
    cCSLock net(mNetLock);
    mCloseRequested[connection->index] = 1;
    cIocpServer::CloseSocket(connection);
}

void cSessionHost::SendFailed(PerSocketContext* /*connection*/, int error)
{
    // A socket already closed here, or a connection the peer aborted or reset (a write after its reset fails with
    // a broken pipe), is the client's leaving, not a fault.
    switch (error)
    {
    case EBADF:
    case ENOTSOCK:
    case ECANCELED:
    case ECONNABORTED:
    case ECONNRESET:
    case EPIPE: return;
    default: WriteLog("WARNING - cGameProcess::SendExec:WSAGetLastError(=0x%08xh)", static_cast<unsigned>(error));
    }
}

void cSessionHost::ReleaseConnection(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    FileOutput();
    cVerbose::TraceClose(mLock, connection);
    mPending[connection->index].Trim(); // output never written gives its memory back with the record
    cCSLock net(mNetLock);
    mSocketContextPool->ReleaseSocketContext(connection);
}

bool cSessionHost::PushSendBuffer(PerSocketContext* connection, PerIoContext* context)
{
    cCSLock lock(mLock);
    if (connection->socket == context->socket)
        if (char* frame = ReserveFrame(connection, context->offset))
        {
            std::memcpy(frame, context->buffer, context->offset);
            ScrambleFrame(frame);
        }
    ReleaseIoContextOf(context, "SendExec");
    return true;
}

bool cSessionHost::QueueFrame(PerSocketContext* connection, std::uint8_t tos, const void* payload,
                              std::uint32_t length)
{
    if (length > mIoContextPool->GetBufferSize() - sizeof(PacketHeader))
        return false;
    const auto tlen = static_cast<std::uint16_t>(sizeof(PacketHeader) + length);
    if (char* frame = ReserveFrame(connection, tlen))
    {
        WritePacketHeader(frame, 1, tos, tlen, 0);
        if (length != 0)
            std::memcpy(frame + sizeof(PacketHeader), payload, length);
        ScrambleFrame(frame);
    }
    return true;
}

bool cSessionHost::Admits(PerSocketContext* connection, std::uint32_t length)
{
    if (connection->flags & SOCKET_FLAG_CLOSING)
        return false;
    // Beyond one flush's worth, whole frames wait for the next flushes; only a client that reads slower than it is
    // sent to reaches the bound.
    if (connection->sendLength + length > CLIENT_SEND_BLOCK + mMaxUnsent)
    {
        WriteLog("WARNING - cGameProcess::PushSendBuffer:PendingSend(=%u) + Frame(=%u) over %u bytes:INETNUM(=%s).",
                 connection->sendLength, length, CLIENT_SEND_BLOCK + mMaxUnsent, Inetnum(connection->addr).c_str());
        // A client this far behind would only see silence until its record is released: it sees the end now.
        EndStream(connection);
        return false;
    }
    connection->sendLength += length;
    return true;
}

char* cSessionHost::ReserveFrame(PerSocketContext* connection, std::uint32_t length)
{
    return Admits(connection, length) ? mJournal.AddOwn(connection, length) : nullptr;
}

void cSessionHost::ScrambleFrame(char* frame)
{
    const std::uint16_t tlen = ReadPacketHeader(frame).tlen;
    const bool scrambled = IsScrambled(tlen, frame);
    auto row = static_cast<std::uint8_t>(mKeyRows() & 0x0F);
    if (scrambled)
        row = UnambiguousRow(mScramble, row, static_cast<std::uint8_t>(frame[sizeof(PacketHeader)]));
    frame[0] = static_cast<char>((frame[0] & 0xF0) | row);
    if (scrambled)
        ScramblePayload(mScramble, row, tlen, frame);
}

cSharedFrame* cSessionHost::SealBroadcast(const void* payload, std::uint32_t length)
{
    if (length > mIoContextPool->GetBufferSize() - sizeof(PacketHeader))
        return nullptr;
    const auto tlen = static_cast<std::uint16_t>(sizeof(PacketHeader) + length);
    cSharedFrame* frame = cSharedFrame::Make(tlen);
    WritePacketHeader(frame->Bytes(), 1, TOS_SERVER_MESSAGE, tlen, 0);
    if (length != 0)
        std::memcpy(frame->Bytes() + sizeof(PacketHeader), payload, length);
    ScrambleFrame(frame->Bytes());
    return frame;
}

void cSessionHost::SetFrameWorkers(cWorkerPool* workers)
{
    cCSLock lock(mLock);
    FileOutput();
    mFrameWorkers = workers;
    mJournal.SetParts(workers != nullptr ? workers->GetWorkers() : 1);
}

void cSessionHost::FileOutput()
{
    cCSLock lock(mLock);
    if (mJournal.Empty())
        return;
    if (!mSocketContextPool)
    {
        // Shut down: the records it names are gone.
        mJournal.Clear();
        return;
    }
    if (mOutputRefused.size() < mPending.size())
        mOutputRefused.resize(mPending.size());
    const std::uint32_t parts = mJournal.Parts();
    mOverLimits.resize(parts);
    if (mFrameWorkers != nullptr && parts > 1)
        mFrameWorkers->Run(parts, [this](std::size_t part) { FilePart(static_cast<std::uint32_t>(part)); }, 1);
    else
        for (std::uint32_t part = 0; part < parts; ++part)
            FilePart(part);
    mJournal.Filed();
    // The ends come after the filing (ending a stream files first) and in the order the sends came.
    std::vector<OverLimit> ended;
    for (std::vector<OverLimit>& part : mOverLimits)
    {
        ended.insert(ended.end(), part.begin(), part.end());
        part.clear();
    }
    std::sort(ended.begin(), ended.end(), [](const OverLimit& a, const OverLimit& b) { return a.frame < b.frame; });
    for (const OverLimit& over : ended)
    {
        mOutputRefused[over.connection->index] = 0;
        WriteLog("WARNING - cGameProcess::PushSendBuffer:PendingSend(=%u) + Frame(=%u) over %u bytes:INETNUM(=%s).",
                 over.pending, over.length, CLIENT_SEND_BLOCK + mMaxUnsent, Inetnum(over.connection->addr).c_str());
        // A client this far behind would only see silence until its record is released: it sees the end now.
        EndStream(over.connection);
    }
}

void cSessionHost::FilePart(std::uint32_t part)
{
    // Each recipient's record, its pending output, then that output's end lie apart in memory: they are asked for
    // a few recipients ahead, each after the one it is found through, so that the misses overlap instead of coming
    // one after another.
    constexpr std::size_t RECORD_AHEAD = 8, OUTPUT_AHEAD = 4, END_AHEAD = 2;
    const std::span<const cOutputJournal::Recipient> recipients = mJournal.Part(part);
    std::vector<OverLimit>& overLimits = mOverLimits[part];
    const std::size_t count = recipients.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i + RECORD_AHEAD < count)
            mSocketContextPool->PrefetchRecord(recipients[i + RECORD_AHEAD].handle);
        if (i + OUTPUT_AHEAD < count)
            if (const std::uint32_t later = cSocketContextPool::IndexOf(recipients[i + OUTPUT_AHEAD].handle);
                later < mPending.size())
                __builtin_prefetch(&mPending[later], 1);
        if (i + END_AHEAD < count)
            if (const std::uint32_t later = cSocketContextPool::IndexOf(recipients[i + END_AHEAD].handle);
                later < mPending.size())
                __builtin_prefetch(mPending[later].Next(), 1);
        const cOutputJournal::Recipient& recipient = recipients[i];
        const cOutputJournal::Frame& frame = mJournal.FrameAt(recipient.frame);
        if (frame.shared == nullptr)
        {
            // A frame to one was admitted when it was sent; a record released since has filed it before.
            PerSocketContext* connection = frame.connection;
            if (connection->socket != recipient.handle || mOutputRefused[connection->index])
                continue;
            const std::uint32_t seq = ++connection->sendSeq;
            std::memcpy(frame.bytes + offsetof(PacketHeader, seq), &seq, sizeof(seq));
            std::memcpy(mPending[connection->index].Reserve(frame.length), frame.bytes, frame.length);
            continue;
        }
        PerSocketContext* connection = ConnectionByHandle(recipient.handle);
        bool admitted = connection != nullptr && !(connection->flags & SOCKET_FLAG_CLOSING) &&
                        !mOutputRefused[connection->index];
        if (admitted && connection->sendLength + frame.length > CLIENT_SEND_BLOCK + mMaxUnsent)
        {
            overLimits.push_back({connection, connection->sendLength, frame.length, recipient.frame});
            mOutputRefused[connection->index] = 1;
            admitted = false;
        }
        if (!admitted)
        {
            frame.shared->Drop();
            continue;
        }
        connection->sendLength += frame.length;
        mPending[connection->index].AddShared(frame.shared, ++connection->sendSeq);
    }
}

bool cSessionHost::GiveKeyUp(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    FileOutput();
    return mSocketContextPool->UnregisterKey(connection);
}

void cSessionHost::IoContextPresent()
{
    cCSLock lock(mLock);
    if (!mSocketContextPool)
        return;
    FileOutput();
    // The frame's output changes hands here (its segment list, not its bytes); the I/O threads write it, so the
    // game thread makes no socket call.
    mWrites.clear();
    for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection; connection = connection->next)
    {
        ApplyRequestedClose(connection);
        std::uint8_t& emptyFlushes = mEmptyFlushes[connection->index];
        cFrameOutput& output = mPending[connection->index];
        if ((connection->flags & SOCKET_FLAG_ENDED) && connection->sendLength != 0)
        {
            // Nothing more is written to a connection that has ended.
            output.Clear();
            connection->sendLength = 0;
        }
        if (connection->sendLength == 0)
        {
            EndWhenWritten(connection);
            // An idle connection's output lists give their memory back. Only after a while: giving it back and
            // taking it again each frame would cost more than the frame's work.
            if (emptyFlushes < SEND_BLOCK_IDLE_FLUSHES && ++emptyFlushes == SEND_BLOCK_IDLE_FLUSHES)
            {
                output.Trim();
                connection->unsent.Trim();
            }
            continue;
        }
        emptyFlushes = 0;
        if (QueueOutput(connection, output, CLIENT_SEND_BLOCK))
            mWrites.push_back({connection, connection->socket});
        connection->sendLength = static_cast<std::uint32_t>(output.Size());
    }
    PostWrites(mWrites);
}

void cSessionHost::SeedKeyRows(std::uint32_t seed)
{
    cCSLock lock(mLock);
    mKeyRows.seed(seed);
}

void cSessionHost::EndWhenWritten(PerSocketContext* connection)
{
    if ((connection->flags & (SOCKET_FLAG_CLOSING | SOCKET_FLAG_ENDED)) == SOCKET_FLAG_CLOSING &&
        OutputDrained(connection))
        EndStream(connection);
}

PerIoContext* cSessionHost::AllocIoContext(std::uint32_t requestType)
{
    return mIoContextPool->AllocIoContext(INVALID_SOCKET, requestType);
}

bool cSessionHost::ReturnIoContext(PerIoContext* context)
{
    try
    {
        mIoContextPool->ReleaseIoContext(context);
        return true;
    }
    catch (const char*)
    {
        // The pool has written its overflow dump and kept the record busy.
        return false;
    }
}

void cSessionHost::ReleaseIoContext(PerIoContext* context, const char* callSite)
{
    if (ReturnIoContext(context))
        return;
    if (callSite)
        WriteLog("WARNING - cGameProcess::ReleaseIoContext:Error(=0x%08xh) / CallStack(=%s).", 1u, callSite);
    else
        WriteLog("WARNING - cGameProcess::ReleaseIoContext:Error(=0x%08xh)", 1u);
}

void cSessionHost::ReleaseIoContextOf(PerIoContext* context, const char* function)
{
    if (!ReturnIoContext(context))
        WriteLog("WARNING - cGameProcess::%s:Error(=0x%08xh)", function, 1u);
}

bool cSessionHost::CloseSocketByIndex(std::uint32_t memberIdx)
{
    cCSLock lock(mLock);
    PerSocketContext* connection = mSocketContextPool->FindSocketContext(memberIdx);
    if (!connection)
        return false;
    CloseSocket(connection);
    return true;
}

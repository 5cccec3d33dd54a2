#pragma once
// The world server's session host: the TCP server the game clients connect to. It owns the client connections
// (accept, receive checks and frame buffering on the I/O threads, close, release, keep-alive), one session per
// connection record, the send functions and the frame's flush. The game process derives from it and reaches it
// through Sessions(); it knows nothing of the game.
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/services/MsgRoot.h"
#include "GameSrv/core/session/PayloadScramble.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/services/SessionSends.h"
#include "common/net/IocpServer.h"
#include "common/net/OutputQueue.h"
#include "GameSrv/core/session/OutputJournal.h"

class cBaseObject;
class cWorkerPool;
struct ChannelTableEntry;

// A peer's IPv4 address as dotted text (the INETNUM of the log lines).
std::string Inetnum(const sockaddr_in& addr);


// The receive block of a client connection: the session, then received frames behind it.
inline constexpr std::uint32_t CLIENT_RECV_BLOCK = 16384;
inline constexpr std::uint32_t CLIENT_FRAME_ROOM = CLIENT_RECV_BLOCK - CLIENT_INFO_SIZE;
// Whole scrambled frames handed to a connection's writer at one flush; more waits for the next flushes.
inline constexpr std::uint32_t CLIENT_SEND_BLOCK = 32768;
// Output a client may have waiting beyond one flush's worth before it counts as not reading. A client entering a
// crowd is sent every player in sight at once (about 400 bytes each), so the bound holds a channel's whole
// admission (5,000 connections) at one spot; a client that stops reading is still closed, only later.
inline constexpr std::uint32_t CLIENT_MAX_UNSENT = 2u << 20;
// Flushes in a row that find a connection's output empty before its output lists give their memory back (about a
// second).
inline constexpr std::uint8_t SEND_BLOCK_IDLE_FLUSHES = 64;

// The log writer is a base so that the host's own code writes its lines unqualified.
class cSessionHost : public cIocpServer, public cServerLog, public cSessionSends
{
public:
    cSessionHost()
    {
        SetRecvBlockSize(CLIENT_RECV_BLOCK);
        SetMaxUnsent(CLIENT_MAX_UNSENT);
    }
    cSessionHost& Sessions() { return *this; }

    // Sessions: one per connection record, zeroed at accept. The game thread does all its work holding the game
    // lock, and the accept thread, the one other thread that touches a session (a new one), takes it too; the
    // callers' own functions are not annotated, so the analysis is left out here.
    clientInfo& Session(const PerSocketContext* connection) NYRA_TSA(no_thread_safety_analysis);

    // Client connections (ClientConnections.cpp).
    bool AcceptComplete(PerSocketContext* connection) override;
    bool RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes) override;
    bool RecvPost(PerIoContext* context) override;
    void Close(PerSocketContext* connection, PerIoContext* context) override;
    void CloseSocket(PerSocketContext* connection) override;
    // "WARNING - cGameProcess::SendExec:WSAGetLastError(=0x%08xh)" unless the socket is gone or the peer ended
    // the connection.
    void SendFailed(PerSocketContext* connection, int error) override;
    bool PushSendBuffer(PerSocketContext* connection, PerIoContext* context);
    // Builds one frame straight into the frame's output journal: no send context, no copy between; false when the
    // payload is longer than a frame may be. The caller holds the game lock (once for all its recipients).
    bool QueueFrame(PerSocketContext* connection, std::uint8_t tos, const void* payload, std::uint32_t length)
        NYRA_REQUIRES(mLock);
    // The frame's flush: files what was sent since the last filing, closes what the I/O threads found broken and
    // hands each connection's pending output to its writer.
    void IoContextPresent();
    // Files the frame's output sent so far into each connection's pending output, numbering its frames, on the frame's
    // workers. Whatever changes which connections a send reaches or what they take (a close, a release, a key given
    // up) files first, so that the output sent before it is filed as the connections stood when it was sent.
    void FileOutput();
    // The threads that file the output with the game thread (none: it alone); set before the frames start.
    void SetFrameWorkers(cWorkerPool* workers);
    // A connection handed to another server gives its member key up: its handle reaches it no more.
    bool GiveKeyUp(PerSocketContext* connection);
    // Key rows are drawn from a generator seeded at random; a test seeds it to know them.
    void SeedKeyRows(std::uint32_t seed);
    PerIoContext* AllocIoContext(std::uint32_t requestType);
    // The overflow dump of the I/O-context pool (IoContextDump.cpp), installed at start. It runs on whichever
    // thread gave the context back, which may hold the network lock (taking the game lock then would invert the
    // lock order): the session is read as it stands, for a fault's dump only.
    void DumpOverflow(const PerIoContext& context) NYRA_TSA(no_thread_safety_analysis);
    void ReleaseIoContext(PerIoContext* context, const char* callSite = nullptr);
    // The release of a send or receive function, whose failure line names the function.
    void ReleaseIoContextOf(PerIoContext* context, const char* function);
    bool CloseSocketByIndex(std::uint32_t memberIdx);

    // What the game thread's per-connection pass asks of a connection. Only a connection whose I/O side changed
    // since the last look (`netEvent`) is read under the network lock, which the I/O threads take for every
    // receive: its buffered frames move to `frames` (cleared either way), a close an I/O thread asked for is
    // applied, and its keep-alive deadline is noted for the passes that find nothing new.
    void PollConnection(PerSocketContext* connection, std::vector<char>& frames);
    // Whether the deadline noted at the last look has passed.
    bool KeepAliveExpired(const PerSocketContext* connection) const NYRA_TSA(no_thread_safety_analysis);
    // Closes a connection that an I/O thread found broken; the game thread does it under the game lock.
    void ApplyRequestedClose(PerSocketContext* connection);
    void ReleaseConnection(PerSocketContext* connection);

    // Send functions (ClientSends.cpp). Each returns false when nothing was sent.
    char* GetMsgRoot(MsgRoot& msg, PerSocketContext* connection, std::uint8_t category,
                     std::uint8_t protocol) override;
    char* GetMsgRoot(MsgRoot& msg, std::uint32_t memberIdx, std::uint8_t category, std::uint8_t protocol) override;
    bool SendPacket(MsgRoot& msg, std::uint32_t length) override;
    void ReleaseMsgRoot(MsgRoot& msg, std::uint32_t length);
    bool SendAck(PerSocketContext* connection, std::uint8_t category, std::uint8_t protocol);
    bool SendAck(std::uint32_t memberIdx, std::uint8_t category, std::uint8_t protocol);
    bool SendResult(PerSocketContext* connection, std::uint8_t category, std::uint8_t protocol,
                    std::uint32_t result) override;
    bool SendResult(std::uint32_t memberIdx, std::uint8_t category, std::uint8_t protocol,
                    std::uint32_t result) override;
    bool SendData(std::uint32_t memberIdx, const void* payload, std::uint32_t length) override;
    // To the connection whose identity is `handle` (a player's, kept since his character was selected): an array
    // access, no hash look-up. A released connection's handle reaches nobody.
    bool SendDataByHandle(SOCKET handle, const void* payload, std::uint32_t length) override;
    // One payload to each connection of `handles` under one lock: a message to the players around is built once
    // per recipient, not locked once per recipient.
    void SendDataToEach(std::span<const SOCKET> handles, const void* payload, std::uint32_t length) override;
    bool SendServerMove(PerSocketContext* connection, std::uint32_t address, std::uint16_t port);
    // The channel list names `channelNo` and the open channels of `channelTable` (CHANNEL_TABLE_SIZE entries).
    bool SendChannelList(PerSocketContext* connection, std::uint32_t channelNo, const ChannelTableEntry* channelTable);
    bool QuickSend(cBaseObject* object, const void* payload, std::uint32_t length) override;
    bool QuickSendExcept(cBaseObject* object, const void* payload, std::uint32_t length) override;
    bool QuickSendMap(cBaseObject* object, const void* payload, std::uint32_t length) override;
    bool QuickSendExceptMap(cBaseObject* object, cBaseObject* other, const void* payload,
                            std::uint32_t length) override;
    void SendPacketToList(const PerIoContext* list, const void* payload, std::uint32_t length);

protected:
    ScrambleTable mScramble{};

private:
    // Arms the next receive of the connection whose identity was `socket`: into `partial` when a partial frame waits
    // in it, else without a buffer until bytes come.
    bool ArmReceive(PerSocketContext* connection, SOCKET socket, PerIoContext* partial);
    // False when the pool refused the context (it wrote its overflow dump and kept the record).
    bool ReturnIoContext(PerIoContext* context);
    bool BufferClientFrame(PerSocketContext* connection, const char* frame, std::uint16_t tlen);
    // Whether one more frame of `length` bytes may join the connection's pending output: not when the connection is
    // closing or was just closed for passing the output limit.
    bool Admits(PerSocketContext* connection, std::uint32_t length) NYRA_REQUIRES(mLock);
    // Room for one frame of `length` bytes to the connection in the journal; null when not admitted.
    char* ReserveFrame(PerSocketContext* connection, std::uint32_t length) NYRA_REQUIRES(mLock);
    // The key row and scrambling of a frame, in place (its number is written when it is filed).
    void ScrambleFrame(char* frame) NYRA_REQUIRES(mLock);
    // A broadcast's frame built and scrambled once, held by the caller; null when the payload is longer than a frame
    // may be.
    cSharedFrame* SealBroadcast(const void* payload, std::uint32_t length) NYRA_REQUIRES(mLock);
    // One part of the journal's recipients filed, on one of the frame's workers: the part's connections are its
    // own. A recipient passing the output limit is noted in the part's list, for the game thread to end.
    void FilePart(std::uint32_t part) NYRA_TSA(no_thread_safety_analysis);
    // The flush's step for a closed connection with nothing pending: once what was written before the close has
    // gone out, the peer sees the end (the record stays until its save releases it).
    void EndWhenWritten(PerSocketContext* connection) NYRA_REQUIRES(mLock);
    char* NewFrame(MsgRoot& msg, PerSocketContext* connection, std::uint8_t tos);
    // The live, member-keyed connection whose identity is `handle`, or null: what a look-up by member index would
    // find (a connection handed to another server has given its key up).
    PerSocketContext* ConnectionByHandle(SOCKET handle) const NYRA_REQUIRES(mLock);

    // By connection record index. The game lock guards the sessions (the accept thread zeroes a new one while the
    // game thread serves the others); the network lock (mNetLock) guards what the I/O threads report, so that an
    // I/O thread never waits for a game frame. It also guards the frames buffered behind each session and the
    // keep-alive deadlines of the connection records.
    std::vector<std::unique_ptr<clientInfo>> mSessions NYRA_GUARDED_BY(mLock);
    std::vector<std::uint8_t> mCloseRequested NYRA_GUARDED_BY(mNetLock); // an I/O thread found it broken
    // Keep-alive deadlines as the pass last saw them (TickMs); written under the game lock, which the analysis
    // cannot tie to the pass's.
    std::vector<std::uint64_t> mDeadlines;
    // Whole frames for the next flushes, in order (the count is the record's sendLength).
    std::vector<cFrameOutput> mPending NYRA_GUARDED_BY(mLock);
    std::vector<std::uint8_t> mEmptyFlushes NYRA_GUARDED_BY(mLock); // flushes in a row with nothing to send
    std::vector<QueuedOutput> mWrites NYRA_GUARDED_BY(mLock); // the flush's batch for the I/O threads
    cOutputJournal mJournal NYRA_GUARDED_BY(mLock);
    cWorkerPool* mFrameWorkers = nullptr;
    // A recipient the filing found past the output limit, as the send it came with stood.
    struct OverLimit
    {
        PerSocketContext* connection;
        std::uint32_t pending;
        std::uint32_t length;
        std::uint32_t frame; // the journal's frame, for the order of the log lines
    };
    std::vector<std::vector<OverLimit>> mOverLimits; // by journal part
    std::vector<std::uint8_t> mOutputRefused;        // by record index: past the limit in this filing
    std::minstd_rand mKeyRows NYRA_GUARDED_BY(mLock){std::random_device{}()}; // key row of each frame sent
};

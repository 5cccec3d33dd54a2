/*
 * Serves the clients and consoles of the login port. Receive completions decipher and buffer
 * frames, and the backend thread acts on them later in its connection pass. That thread goes
 * through three phases: start steps, the regular frame loop, then closing and logging out whoever
 * is left. Database work leaves as a context with a job code and a record, returns through
 * PostCompletion and reaches its result method in CallbackComplete. mLock guards the connection
 * records and start flags, and a closing connection keeps its record until nothing is in flight
 * and its logout is done.
 */
#include "LoginSrv/LoginProcess.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "LoginSrv/LoginMessages.h"
#include "LoginSrv/LoginTrace.h"
#include "common/Clock.h"
#include "common/net/NetAddress.h"

cLoginProcess::cLoginProcess(const sLoginKeyTable& keys, iLoginPeers& peers, sLoginProcessSettings settings)
    : mCipher(keys), mPeers(peers), mSettings(std::move(settings)), mServerManager(*this)
{
    // A wave of connections gives its records back: only a few stay for reuse.
    SetKeptFreeRecords(cSocketContextPool::KEPT_FREE_BLOCKS);
}

cLoginProcess::~cLoginProcess()
{
    // A virtual call from a destructor never reaches a derived class, and the qualified name makes
    // that plain. The shutdown runs here because the members are still alive at this point.
    cLoginProcess::Shutdown(~0u);
}

void cLoginProcess::Shutdown(std::uint32_t waitMs) { cIocpServer::Shutdown(waitMs); }

loginClientInfo& cLoginProcess::Info(PerSocketContext* connection)
{
    // The client record occupies the start of the connection's own receive block, so it needs no
    // allocation and lives exactly as long as the block. AcceptComplete moves recvOffset past it.
    return *reinterpret_cast<loginClientInfo*>(connection->recvBlock);
}

std::string cLoginProcess::PeerText(const PerSocketContext* connection)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &connection->addr.sin_addr, text, sizeof(text));
    return text;
}

bool cLoginProcess::Started()
{
    cCSLock lock(mLock);
    // The same bit ends the loop in BackendThreadBegin and lets the server manager's updates run.
    return mStartFlags & 0x08;
}

// Accept: the record goes in front of the buffered frames, then the header-only greeting (TOS 3).
bool cLoginProcess::AcceptComplete(PerSocketContext* connection)
{
    cCSLock lock(mLock);
    ConsoleTrace(gLoginTrace.verbose, "cLoginProcess::AcceptComplete\n\t[SOCKET:%llu] %s (에서) 연결되었습니다.\n",
                 static_cast<unsigned long long>(connection->socket), PeerText(connection).c_str());
    // ConnectionPass reads frames from recvBlock plus recvOffset; without this shift, incoming
    // data would overwrite the record that Info returns.
    connection->recvOffset = sizeof(loginClientInfo);
    return SendFrame(connection, LOGIN_TOS_GREETING, nullptr, 0);
}

bool cLoginProcess::RecvComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t bytes)
{
    return RecvFrames(connection, context, bytes,
                      [this](PerSocketContext* c, char* frame, const PacketHeader& header) {
                          return OnFrame(c, frame, header);
                      });
}

// One checked frame: TOS 1 is deciphered with the row its VER names, TOS 10 stays plain, TOS 11 only moves the
// keep-alive deadline; anything else closes without a reply.
bool cLoginProcess::OnFrame(PerSocketContext* connection, char* frame, const PacketHeader& header)
{
    ConsoleTrace(gLoginTrace.packet,
                 "LoginProcess::RecvComplete::VER:%02x/HLEN:%02x/TOS:%02x/TLEN:%04x/SEQ:%08x\n", header.Ver(),
                 header.Hlen(), header.tos, header.tlen, header.seq);
    switch (header.tos)
    {
    case LOGIN_TOS_CLIENT:
        // The payload is deciphered in place, behind the header. The length must be at least the
        // header's size, or the subtraction would wrap.
        mCipher.Decrypt(header.Ver(), std::span(reinterpret_cast<std::uint8_t*>(frame) + sizeof(PacketHeader),
                                                header.tlen - sizeof(PacketHeader)));
        break;
    case LOGIN_TOS_CONSOLE:
        break;
    case kTosKeepAlive:
        return KeepAlive(connection, header);
    default:
        return false;
    }
    // The frame is only stored here; ConnectionPass handles it on the backend thread.
    return BufferFrame(connection, frame, header.tlen);
}

// Every frame but a console reply gets a random key row and an enciphered payload.
bool cLoginProcess::SendExec(PerIoContext* context)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(context->buffer);
    const PacketHeader header = ReadPacketHeader(bytes);
    // The offset counts header and payload together. A header-only frame such as the greeting
    // gives 0, which also keeps the next line from reading a category byte that isn't there.
    const std::uint32_t payload = context->offset > sizeof(PacketHeader) ? context->offset - sizeof(PacketHeader) : 0;
    const bool console = header.tos == LOGIN_TOS_REPLY && payload > 0 && bytes[sizeof(PacketHeader)] == kCategoryHelmdesk;
    if (console)
        bytes[0] = std::uint8_t((kFrameHlen << 4) | 1);
    else
    {
        int row;
        {
            // The generator changes with each draw, so draws take turns; the enciphering stays
            // outside this lock.
            std::lock_guard guard(mRandomLock);
            row = int(mRandom() & 0x0F);
        }
        // The low four bits name the key row, 0 to 15, and the high four the header length. The
        // receiver needs the row to decipher, so it must be written with the same value that
        // Encrypt gets.
        bytes[0] = std::uint8_t((kFrameHlen << 4) | row);
        mCipher.Encrypt(row, std::span(bytes + sizeof(PacketHeader), payload));
    }
    return cIocpServer::SendExec(context);
}

bool cLoginProcess::SendReply(PerSocketContext* connection, const void* payload, std::uint16_t length,
                              std::uint8_t tos)
{
    return SendFrame(connection, tos, payload, length);
}

// Every refusal and result code: u8 category, u8 protocol, u32 code.
bool cLoginProcess::SendError(PerSocketContext* connection, std::uint8_t category, std::uint8_t protocol,
                              std::uint32_t code)
{
    const sResultReply reply{{category, protocol}, code};
    return SendReply(connection, &reply, sizeof(reply));
}

PerIoContext* cLoginProcess::AllocJob(PerSocketContext* connection, std::uint32_t code, const void* record,
                                      std::uint32_t length)
{
    // The socket is stored in the job as the connection's identity, which PostCompletion and
    // CallbackComplete check when the job returns. Server jobs have no connection and carry 0.
    PerIoContext* job = mIoContextPool->AllocIoContext(connection ? connection->socket : 0, IO_REQUEST_POSTED);
    if (!job)
        return nullptr;
    // The record must fit the context's buffer; the length is not checked here.
    std::memcpy(job->buffer, record, length);
    job->offset = length;
    job->iParam = code;
    job->requestResult = 0;
    return job;
}

bool cLoginProcess::PostJob(PerSocketContext* connection, std::uint32_t code, const void* record,
                            std::uint32_t length)
{
    PerIoContext* job = AllocJob(connection, code, record, length);
    if (!job)
        return false;
    if (mPeers.PostJob(connection, job))
        return true;
    // A job that was not posted still belongs to this side, so it goes back to the pool. After a
    // successful post the context must not be touched here.
    mIoContextPool->ReleaseIoContext(job);
    return false;
}

// A finished job back from a pool worker. A result for a connection whose record was released and reused meanwhile
// is dropped.
bool cLoginProcess::CallbackComplete(PerSocketContext* connection, PerIoContext* context, std::uint32_t /*bytes*/)
{
    {
        cCSLock lock(mLock);
        // Server jobs arrive with a null connection and skip this test.
        if (connection && connection->socket != context->socket)
        {
            mIoContextPool->ReleaseIoContext(context);
            return true;
        }
        switch (context->iParam)
        {
        case SQL_WEB_PROC_LAUNCHER:
        case SQL_WEB_PROC_LOGIN_CODE:
        case SQL_WEB_PROC_LOGIN:
            if (connection)
                WebCheckResult(connection, context);
            break;
        case SQL_CLIENT_PROC_MEMBER_LOGIN:
            if (connection)
                MemberLoginResult(connection, context);
            break;
        case SQL_CLIENT_PROC_MEMBER_LOGOUT:
            if (connection)
                MemberLogoutResult(connection, context);
            break;
        case SQL_CLIENT_PROC_COMEIN_GAME:
            if (connection)
                ComeInGameResult(connection, context);
            break;
        default:
            // Session refreshes have no case of their own, so their results end up here together
            // with those of the server jobs.
            ServerJobResult(context);
            break;
        }
        // Records may carry passwords: the pool zeroes the used bytes on release.
        mIoContextPool->ReleaseIoContext(context);
    }
    return true;
}

void cLoginProcess::LogLinkContextCounts()
{
    sContextCounts counts[2];
    mPeers.GetLinkContextCounts(counts[0], counts[1]);
    const char* parts[2] = {"cSender", "cRecver"};
    for (int i = 0; i < 2; ++i)
    {
        char line[192];
        std::snprintf(line, sizeof(line),
                      "Caught 'BackendThreadProc'. Reference 'cLoginProcess::BackendThreadProc' - %s - I/O Context "
                      "PagedPool(=%d) NonePagedPool(=%d) WorkingSetSize(=%d)",
                      parts[i], static_cast<int>(counts[i].busy), static_cast<int>(counts[i].free),
                      static_cast<int>(counts[i].total));
        LogLine(line);
    }
}

void cLoginProcess::BackendThread()
{
    // Runs one phase, logs a fault and throws it on. The exception leaves BackendThread, so the
    // phases after a failed one do not run.
    auto guarded = [this](const char* phase, auto&& body) {
        try
        {
            body();
        }
        catch (const char* text)
        {
            LogLine(std::string("Caught 'BackendThreadBegin' exception type: '") + text +
                    "'. Throwing 'cLoginProcess::" + phase + "' exception");
            // The context counts of the link are logged only for a text exception from the regular
            // frame loop.
            if (std::string_view(phase) == "BackendThreadProc")
                LogLinkContextCounts();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            throw;
        }
        catch (...)
        {
            LogLine(std::string("In ") + phase + " Method. Throwing 'cLoginProcess::BackendThread' exception.");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            throw;
        }
    };
    guarded("BackendThreadBegin", [this] { BackendThreadBegin(); });
    guarded("BackendThreadProc", [this] { BackendThreadProc(); });
    guarded("BackendThreadEnd", [this] { BackendThreadEnd(); });
    // Results are accepted until the last phase is over, because that phase waits for logout
    // results. Taking the lock means no PostCompletion is halfway through when the flag changes.
    std::lock_guard guard(mResultsLock);
    mResultsOpen = false;
}

bool cLoginProcess::PostCompletion(PerSocketContext* key, PerIoContext* context, std::uint32_t bytes)
{
    // A job's connection may have been released, and its record deleted, while the job ran: the record is found
    // again by the identity the job carries, under the lock that keeps it until the completion holds it. A job
    // whose connection is gone is dropped here. (The server lock first: a pool may answer on the posting thread.)
    cCSLock lock(mLock);
    std::lock_guard guard(mResultsLock);
    if (!mResultsOpen)
        return false;
    if (key && !(key = mSocketContextPool->FindBySocket(context->socket)))
    {
        mIoContextPool->ReleaseIoContext(context);
        // True although nothing was queued: the context has been dealt with, and the caller must
        // not release it again.
        return true;
    }
    return cIocpServer::PostCompletion(key, context, bytes);
}

void cLoginProcess::Pace(std::uint64_t start)
{
    // About once a second the rate is printed and the count starts again. With 50 frames counted
    // over 1,010 ms the line shows 50 * 1000 / 1010 = 49.50. The inner test keeps the divisor
    // above zero.
    if (start > mFpsDue)
    {
        if (start > mFpsLine)
            ConsoleTrace(gLoginTrace.fps, "FPS:%6.2f / FRAME:%u\tClientProcess Thread\n",
                         mFpsFrames * 1000.0 / double(start - mFpsLine), mFpsFrames);
        mFpsLine = start;
        mFpsDue = start + 1000;
        mFpsFrames = 0;
    }
    else
        ++mFpsFrames;
    // Only the unused part of the frame is slept; a frame that took FRAME_MS or longer is followed
    // at once by the next.
    const std::uint64_t elapsed = TickMs() - start;
    if (elapsed < FRAME_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(FRAME_MS - elapsed));
}

void cLoginProcess::BackendThreadBegin()
{
    // One start step runs per frame until bit 0x08 is set. A stop request ends the loop as well,
    // and the regular loop is then skipped because it tests the same flag.
    while (!mStop)
    {
        const std::uint64_t start = TickMs();
        {
            cCSLock lock(mLock);
            if (mStartFlags & 0x08)
                break;
            StartStep();
        }
        FlushSendQueue();
        Pace(start);
    }
}

void cLoginProcess::BackendThreadProc()
{
    while (!mStop)
    {
        const std::uint64_t now = TickMs();
        ConnectionPass(now);
        // Outside the server lock: the walk of the heap takes a while.
        if (mWaveTrim.Pass(now))
            mHeapTrims.store(mWaveTrim.Trims(), std::memory_order_relaxed);
        {
            cCSLock lock(mLock);
            // The user counts need only bit 0x04, so they can start before the server updates,
            // which wait for 0x08. The next count is timed from this frame, so a late one does not
            // cause several in a row.
            if ((mStartFlags & 0x04) && mConcurrentDue <= now)
            {
                mServerManager.ConcurrentUsers();
                mConcurrentDue = now + CONCURRENT_MS;
            }
            if (mStartFlags & 0x08)
                mServerManager.UpdateProcess(now);
        }
        // The queue is flushed after the lock has been given up, so sending does not hold up
        // threads that wait for the connection records.
        FlushSendQueue();
        Pace(now);
    }
}

// The per-connection pass: session refresh, buffered frames, due jobs, keep-alive deadline, logout and release.
void cLoginProcess::ConnectionPass(std::uint64_t now)
{
    cCSLock lock(mLock);
    for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection;)
    {
        PerSocketContext* next = connection->next;
        loginClientInfo& info = Info(connection);
        if ((info.mState & STATE_LOGGED_IN) && info.mUpdateDue < now)
        {
            const sLoginUpdateJob job{std::int32_t(info.mLoginIdx)};
            PostJob(connection, SQL_CLIENT_PROC_LOGIN_UPDATE, &job, sizeof(job));
            // The next refresh is set whether or not the job could be posted, so a failed post is
            // not repeated in each frame but waits a full interval.
            info.mUpdateDue = now + SESSION_REFRESH_MS;
        }
        if (connection->recvLength > 0)
        {
            std::uint32_t position = 0;
            // Frames lie back to back: with lengths 20 and 30, recvLength is 50 and position goes
            // 0, 20, 50. A handler may close the connection, and the frames behind it are then
            // discarded.
            while (!(connection->flags & SOCKET_FLAG_CLOSING) && position < connection->recvLength)
            {
                const char* frame = connection->recvBlock + connection->recvOffset + position;
                const PacketHeader header = ReadPacketHeader(frame);
                if (!BatchComplete(connection, frame, header.tlen))
                {
                    CloseSocket(connection);
                    break;
                }
                position += header.tlen;
            }
            // The block holds deciphered requests, passwords among them, so the used bytes are
            // wiped before the length is reset for the next batch.
            std::memset(connection->recvBlock + connection->recvOffset, 0, connection->recvLength);
            connection->recvLength = 0;
        }
        if (!(connection->flags & SOCKET_FLAG_CLOSING))
        {
            // The deadline itself is already too late: with a timeout of 5000, a pass at 4999
            // still runs the due jobs and one at 5000 closes.
            if (now < connection->timeout)
            {
                RunDueChecks(connection, now);
                RunDueServerJobs(connection, now);
            }
            else
                CloseSocket(connection);
        }
        connection = next;
    }
    // mLock is still held here and ReleasePass takes it again, so the lock must allow re-entry by
    // its own thread. The trimmer is told only when records were actually released.
    if (ReleasePass(false) != 0)
        mWaveTrim.Released(now);
}

// Closing connections with nothing in flight: a logged-in one gets its logout first, the others are released.
std::uint32_t cLoginProcess::ReleasePass(bool closeAll)
{
    cCSLock lock(mLock);
    std::uint32_t released = 0;
    for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection;)
    {
        // The successor is read first, because releasing the connection below takes it out of the
        // busy list.
        PerSocketContext* next = connection->next;
        if (closeAll)
            CloseSocket(connection);
        loginClientInfo& info = Info(connection);
        if ((connection->flags & SOCKET_FLAG_CLOSING) && info.mInFlight == 0)
        {
            if (info.mState & STATE_LOGGED_IN)
            {
                const sMemberLogoutJob job{std::int32_t(info.mLoginIdx), std::int32_t(info.mMemberIdx), 0};
                // The in-flight bit keeps later passes from posting a second logout while this one
                // runs. If the post fails the bit stays clear, and the next pass tries again.
                if (PostJob(connection, SQL_CLIENT_PROC_MEMBER_LOGOUT, &job, sizeof(job)))
                    info.mInFlight |= IN_FLIGHT_LOGOUT;
            }
            else
                connection->flags |= SOCKET_FLAG_RELEASE;
        }
        if (connection->flags & SOCKET_FLAG_RELEASE)
        {
            ConsoleTrace(gLoginTrace.verbose, "cLoginProcess::BackendThread\n\t[SOCKET:%llu] %s (에서) 연결이 종료되었습니다.\n",
                         static_cast<unsigned long long>(connection->socket), PeerText(connection).c_str());
            // The record lies inside the block that goes back to the pool, so it is cleared before
            // the release; afterwards neither info nor connection may be used.
            std::memset(&info, 0, sizeof(info));
            mSocketContextPool->ReleaseSocketContext(connection);
            ++released;
        }
        connection = next;
    }
    return released;
}

void cLoginProcess::BackendThreadEnd()
{
    LogLine("Begin - cLoginProcess::BackendThreadEnd Close And Update");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bool first = true;
    while (true)
    {
        const std::uint64_t start = TickMs();
        // Only the first pass closes all connections; the later ones post outstanding logouts and
        // release what has become idle.
        ReleasePass(first);
        first = false;
        FlushSendQueue();
        std::uint32_t busy = 0, free = 0, total = 0;
        mSocketContextPool->GetSocketContextCount(busy, free, total);
        // There is no time limit: the loop ends when no connection is busy. The member pool must
        // therefore keep working and delivering results until this phase is over, or logged-in
        // connections would never be released.
        if (busy == 0)
            break;
        Pace(start);
    }
    LogLine("End - cLoginProcess::BackendThreadEnd Close And Update");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    LogLine("cLoginProcess('" + FormatAddress(mListenAddr) + "') - Have received a request from the manager to stop the game "
            "server is shutting down.");
}

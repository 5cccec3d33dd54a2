// The game thread's end phase: every client closed and saved, the outstanding I/O waited for, the guilds saved,
// the game database's shutdown and the member database's server-down posted and their answers awaited (for a
// bounded time), the pool statistics logged.
#include <chrono>
#include <string>
#include <thread>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/social/GuildManager.h"

namespace
{
// Upper bound in milliseconds for the I/O wait. The database answers use the separate
// mEndAnswerWaitMs.
constexpr std::uint32_t IO_WAIT_MS = 10000;
constexpr std::uint32_t FINAL_SLEEP_MS = 100;
} // namespace

// Runs the end steps in a fixed order: connections are closed and saved first, then pending I/O
// drains, then EndPhasePass is repeated with one frame between passes. Saving comes before the
// databases are told of the shutdown, because the saves still need their answers.
void cGameProcess::BackendThreadEnd()
{
    // A pool that was never created is skipped, so this also works when the start-up stopped
    // early.
    if (mSocketContextPool)
        CloseAndSaveAll(Now());
    if (mIoContextPool)
        WaitForIo();
    // Passed by reference, because EndPhasePass restarts the clock when a step ends.
    std::uint64_t stepStart = Now();
    while (EndPhasePass(stepStart))
        BackendThreadFps(Now());
    WaitForFrame(FINAL_SLEEP_MS);
    WriteLog("cGameProcess - Shutdown has completed.");
}

// Works in two phases: every busy connection is closed first, then the busy list is swept once per
// frame until it is empty. A connection leaves the list when UpdateComplete reports it finished or
// the wait since start has run out.
void cGameProcess::CloseAndSaveAll(std::uint64_t start)
{
    WriteLog("cGameProcess - Disconnect the client is connected to the server.");
    {
        cCSLock lock(mLock);
        for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection; connection = connection->next)
            Sessions().CloseSocket(connection);
    }
    WriteLog("cGameProcess - Disconnection has been completed.");
    WriteLog("cGameProcess - Client's data is stored in the Database.");
    for (;;)
    {
        {
            // Held for one sweep only and released before the frame below runs.
            cCSLock lock(mLock);
            if (!mSocketContextPool->GetBusyHead())
                break;
            // Read once per sweep, so a single sweep treats all its connections alike.
            const bool late = AnswerWaitOver(start);
            for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection;)
            {
                // Taken before the release below, after which the connection's own link can no
                // longer be relied on.
                PerSocketContext* next = connection->next;
                // UpdateComplete stands first, so it is still called for each connection in the
                // sweep that gives up.
                if (UpdateComplete(connection, true, true) || late)
                {
                    // Past the wait a save whose answers never came is given up, with its member named.
                    if (late)
                        WriteLog("cGameProcess - Client's data storage skipped: MEMBER_IDX(=%u) CHARACTER_IDX(=%u).",
                                 Sessions().Session(connection).memberIdx, Sessions().Session(connection).characterIdx);
                    Sessions().ReleaseConnection(connection);
                }
                connection = next;
            }
        }
        BackendThreadFps(Now());
    }
    WriteLog("cGameProcess - Client's data storage has been completed.");
}

// The bound itself still counts as waiting: with start 1000 and a wait of 30000 ms, tick 31000 is
// not over and 31001 is.
bool cGameProcess::AnswerWaitOver(std::uint64_t start)
{
    // Without a request path nothing can be posted, so no answer can come.
    return !mStartRequests || Now() > start + mStartUp->mEndAnswerWaitMs;
}

void cGameProcess::WaitForIo()
{
    WriteLog("cGameProcess - I/O is waiting for processing.");
    const std::uint64_t start = Now();
    for (;;)
    {
        std::uint32_t busy = 0, free = 0, total = 0;
        GetIoContextCount(busy, free, total);
        // Tested before the timeout, so I/O that finishes in the last frame is logged as
        // completed.
        if (busy == 0)
        {
            WriteLog("cGameProcess - I/O processing is completed.");
            return;
        }
        if (Now() > start + IO_WAIT_MS)
        {
            WriteLog("cGameProcess - I/O processing timeout.");
            return;
        }
        BackendThreadFps(Now());
    }
}

// Does at most one step per call and returns true while another frame is needed. The mRunStage
// bits record which steps are finished, so each call passes over those and resumes at the first
// open one: guilds, game database, member database, statistics.
bool cGameProcess::EndPhasePass(std::uint64_t& stepStart)
{
    cCSLock lock(mLock);
    if (!(mStartUp->mRunStage & RUN_GUILDS))
    {
        if (mpGuildManager)
            mpGuildManager->SaveAllDb();
        // Set even without a guild manager, otherwise the phase would never get past this step.
        mStartUp->mRunStage |= RUN_GUILDS;
        stepStart = Now();
        return true;
    }
    // Each database gets its own bounded wait; one that does not answer is logged and left behind.
    const auto awaitAnswer = [&](std::uint8_t answered, std::uint32_t posted, std::uint32_t code, const void* record,
                                 std::uint32_t length, const char* name) {
        // False means this step is finished and the caller may go on to the next one in the same
        // pass.
        if (mStartUp->mRunStage & answered)
            return false;
        // Checked before posting, so without a request path the step ends here and PostRequest is
        // never reached.
        if (AnswerWaitOver(stepStart))
        {
            WriteLog("cGameProcess - No answer to %s within %u ms; going on without it.", name,
                     mStartUp->mEndAnswerWaitMs);
            // Marks the step as answered although no answer came, which lets the next pass move
            // on.
            mStartUp->mRunStage |= answered;
            stepStart = Now();
            return true;
        }
        // The posted bit is set only when the post succeeds. A failed post is therefore tried
        // again on the next pass, while a successful one is not sent twice.
        if (!(mStartUp->mRequestPosted & posted) && PostRequest(code, record, length))
            mStartUp->mRequestPosted |= posted;
        return true;
    };
    const sGameInitRecord shutdown{static_cast<std::int32_t>(mChannelNo), 0};
    if (awaitAnswer(RUN_SHUTDOWN, POSTED_SHUTDOWN, SQL_GAME_PROCESS_SHUTDOWN, &shutdown, sizeof(shutdown),
                    "GP_SHUTDOWN"))
        return true;
    const sServerDownRecord serverDown{static_cast<std::int32_t>(mServerNo), static_cast<std::int32_t>(mChannelNo)};
    if (awaitAnswer(RUN_SERVERDOWN, POSTED_SERVERDOWN, SQL_GAME_PROCESS_SERVERDOWN, &serverDown, sizeof(serverDown),
                    "GP_SERVERDOWN"))
        return true;
    // The bit keeps the statistics to a single logging, however many passes follow.
    if (!(mStartUp->mRunStage & RUN_STATS))
    {
        LogStatistics();
        mStartUp->mRunStage |= RUN_STATS;
        return true;
    }
    // With all steps done, the frames go on until mStop is set.
    return !mStop;
}

void cGameProcess::LogStatistics()
{
    std::uint32_t busy = 0, free = 0, total = 0;
    GetSocketContextCount(busy, free, total);
    WriteLog("cGameProcess - SocketContextPool Working Set Size (=%d), Quota Paged Pool Usage (=%d), Quota None Paged "
             "Pool Usage (=%d).",
             total, busy, free);
    GetIoContextCount(busy, free, total);
    WriteLog("cGameProcess - IoContextPool Working Set Size (=%d), Quota Paged Pool Usage (=%d), Quota None Paged Pool "
             "Usage (=%d).",
             total, busy, free);
    WriteLog("cGameProcess - IoContextPool BackBuffer Offset (=%d).", mSendQueue.BackCount());
    WriteLog("cGameProcess - IoContextPool FrontBuffer Offset (=%d).", mSendQueue.FrontCount());
    WriteLog("cGameProcess - Min Elapsed Tick (=%d), Max Elapsed Tick (=%d).", mMaxElapsed, mMaxFrameTime);
}

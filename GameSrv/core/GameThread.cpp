// The game thread: the start-up phase (tables, default items, channel check, database initialisation, theme
// rooms, the login server's echo, the captcha offset), the 16 ms frame loop, and the end phase that saves every
// client and tells both databases that the server is down.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/data/QuestManager.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerQuestFlow.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/skill/Drop.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/DuelManager.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/world/PVPManager.h"
#include "common/Clock.h"
#include "common/Timer.h"
#include "common/db/SQLRequestPool.h"
#include "common/net/Recver.h"

namespace
{
constexpr std::uint32_t FRAME_MS = 16;
constexpr std::uint32_t HEAVY_FRAME_MS = 12;
constexpr std::uint32_t HEAVY_FRAME_SLEEP_MS = 5;
constexpr std::uint32_t DELAY_WARNING_MS = 1000;
constexpr std::uint32_t GUARD_SLEEP_MS = 50;

// "Caught '%s' ..." for a thrown text, "In %s Method ..." for anything else; then the pause and the throw on.
template <class Work>
void Guard(const char* step, const char* thrower, cGameProcess& game, Work&& work, bool partPools = false)
{
    // Both handlers end in a bare throw, which passes on the original object, so nested guards
    // each log and pause: a text thrown in a frame step is reported for that step and again for
    // BackendThreadProc. Only a thrown const char* brings the pool figures; anything else gets the
    // shorter line.
    try
    {
        work();
    }
    catch (const char* text)
    {
        std::uint32_t busy = 0, free = 0, total = 0;
        game.GetIoContextCount(busy, free, total);
        cGameProcess::WriteLog("Caught '%s' exception type: '%s'. Throwing 'cGameProcess::%s' exception. I/O Context "
                               "PagedPool(=%d) NonePagedPool(=%d) WorkingSetSize(=%d)",
                               step, text, thrower, busy, free, total);
        // The stack of work has unwound by now, so a scoped game lock it held is released before
        // LogPartPools takes the lock.
        if (partPools)
            game.LogPartPools();
        std::this_thread::sleep_for(std::chrono::milliseconds(GUARD_SLEEP_MS));
        throw;
    }
    catch (...)
    {
        cGameProcess::WriteLog("In %s Method. Throwing 'cGameProcess::%s' exception.", step, thrower);
        std::this_thread::sleep_for(std::chrono::milliseconds(GUARD_SLEEP_MS));
        throw;
    }
}
} // namespace

GameClock SystemGameClock()
{
    return GameClock{[] { return TickMs(); }, {}};
}

// Runs the three phases in order. A stop requested during start-up still passes through the other
// two: BackendThreadProc sees mStop on its first turn, sends the closing status and returns, and
// BackendThreadEnd follows.
void cGameProcess::BackendThread()
{
    // From here on only this thread touches game state, under the game lock (the debug checks hold it to that);
    // once it ends, nothing runs what is still posted.
    RegisterGameLock(&mLock);
    struct Ended
    {
        cGameProcess& game;
        ~Ended()
        {
            game.mInbox.Close();
            WithdrawGameLock(&game.mLock);
        }
    } ended{*this};
    try
    {
        Guard("BackendThreadBegin", "BackendThread", *this, [&] { BackendThreadBegin(); });
        Guard("BackendThreadProc", "BackendThread", *this, [&] { BackendThreadProc(); }, true);
        Guard("BackendThreadEnd", "BackendThread", *this, [&] { BackendThreadEnd(); });
    }
    catch (...)
    {
        // Clients are still saved before the exception ends the process.
        mStartUp->SendChannelStatus(CHANNEL_STATUS_FAILED);
        // On the normal path BackendThreadProc returns only once mStop is set; setting it here
        // gives the end phase the same state after an exception.
        mStop = true;
        BackendThreadEnd();
        throw;
    }
}

// Takes the game lock itself and writes one line for each of the three pool owners that exists,
// leaving out the others.
void cGameProcess::LogPartPools()
{
    cCSLock lock(mLock);
    const auto line = [](const char* part, auto& owner) {
        std::uint32_t busy = 0, free = 0, total = 0;
        owner.GetIoContextCount(busy, free, total);
        WriteLog("Caught 'BackendThreadProc'. Reference 'cGameProcess::BackendThreadProc' - %s - I/O Context "
                 "PagedPool(=%d) NonePagedPool(=%d) WorkingSetSize(=%d)",
                 part, busy, free, total);
    };
    if (mGamePool)
        line("cSQLGame", *mGamePool);
    if (cGameSender* sender = mLink->LinkSender())
        line("cSender", *sender);
    if (cRecver* recver = mLink->LinkRecver())
        line("cRecver", *recver);
}

bool cGameProcess::PostRequest(std::uint32_t code, const void* record, std::uint32_t length)
{
    return mStartRequests && mStartRequests->Post(nullptr, code, record, length, 0);
}

// Posts exactly `length` bytes. A length up to `size` posts just the front of the record. A
// greater one posts a zero-filled copy, so the tail holds zeros and not memory beyond the record:
// size 10 and length 16 give 10 record bytes and 6 zeros.
bool cGameProcess::PostPadded(PerSocketContext* connection, std::uint32_t code, const void* record,
                              std::uint32_t size, std::uint32_t length, std::uint32_t flags)
{
    if (!mStartRequests)
        return false;
    if (length <= size)
        return mStartRequests->Post(connection, code, record, length, flags);
    std::vector<char> padded(length, 0);
    std::memcpy(padded.data(), record, size);
    return mStartRequests->Post(connection, code, padded.data(), length, flags);
}

// Calls StartupPass once per frame until it returns true or mStop is set. BackendThreadFps paces
// this loop like the main one, and tick is renewed only after its wait, so each pass starts with a
// current time.
void cGameProcess::BackendThreadBegin()
{
    std::uint64_t tick = Now();
    while (!mStop)
    {
        DrainInbox();
        {
            // The inner scope frees the lock right after the pass; held any longer, it would keep
            // other threads out during the frame wait.
            cCSLock lock(mLock);
            if (mStartUp->StartupPass(tick))
                return;
        }
        Sessions().IoContextPresent();
        ReleaseClosed();
        BackendThreadFps(tick);
        tick = Now();
    }
}

void cGameProcess::BackendThreadProc()
{
    for (;;)
    {
        // One reading serves the whole frame: ChannelManager, SocketManager and GameManager get
        // the same time, and BackendThreadFps measures the frame's work from it.
        const std::uint64_t tick = Now();
        if (mStop)
        {
            mStartUp->SendChannelStatus(CHANNEL_STATUS_CLOSING);
            return;
        }
        const char* thrower = "BackendThreadProc";
        // What arrived since the last frame's wait is applied first, before the connections' frames.
        Guard("Inbox", thrower, *this, [&] { DrainInbox(); });
        Guard("ChannelManager", thrower, *this, [&] { mStartUp->ChannelManager(tick); });
        Guard("SocketManager", thrower, *this, [&] { SocketManager(tick); });
        Guard("GameManager", thrower, *this, [&] { GameManager(tick); });
        Guard("IoContextPresent", thrower, *this, [&] { Sessions().IoContextPresent(); });
        Guard("BackendThreadFps", thrower, *this, [&] { BackendThreadFps(tick); });
    }
}

// Runs the managers for one frame under the game lock, which is held for the whole pass and
// released by unwinding if one of them throws. Without TIMER the delta is 0: the managers still
// run, but both clocks stand still.
void cGameProcess::GameManager(std::uint64_t tick)
{
    cCSLock lock(mLock);
    const std::uint32_t delta = TIMER ? TIMER->GetElapsedTime() : 0;
    mAccumTime += delta;
    mWorldClock += delta;
    mFrameTime = delta;
    // A manager that does not exist is skipped. The rethrow keeps the original type, so a thrown
    // text still reaches the const char* handler in Guard after this line has named the manager.
    const auto step = [&](const char* name, auto* manager, auto work) {
        if (!manager)
            return;
        try
        {
            work(*manager);
        }
        catch (...)
        {
            WriteLog("In %s::Process Method. Throwing 'cGameProcess::GameManager' exception.", name);
            throw;
        }
    };
    const std::uint32_t frame = mFrameTime, accum = mAccumTime;
    step("cDrop", mDrop.get(), [&](cDrop& part) { part.ProcessDrop(frame, accum); });
    step("cObjectManager", mObjectManager.get(), [&](cObjectManager& part) { part.Process(frame, accum); });
    step("cAIManager", mAIManager.get(), [&](cAIManager& part) { part.Process(frame, mWorldClock); });
    step("cSkillManager", mSkillManager.get(), [&](cSkillManager& part) { part.Process(frame, accum); });
    step("cDuelManager", mDuelManager.get(), [&](cDuelManager& part) { part.Process(tick); });
    // The server type picks at most one of these two: a PVP server runs cPVPManager, a field
    // server neither, and any other type cThemeManager.
    if (mServerType == _E_ST_ID_PVP_)
        step("cPVPManager", mPVPManager.get(), [&](cPVPManager& part) { part.Process(frame, accum); });
    else if (mServerType != _E_ST_ID_FIELD_)
        step("cThemeManager", mThemeManager.get(), [&](cThemeManager& part) { part.Process(frame, accum); });
    step("mpPartyManager", mpPartyManager.get(), [&](cPartyManager& part) { part.Process(frame, accum); });
    step("mpGuildManager", mpGuildManager.get(), [&](cGuildManager& part) { part.Process(frame, accum); });
    step("mpQuestManager", mpQuestManager.get(), [&](cQuestManager& part) {
        if (part.Process(frame, accum))
            SendTimeEventQuest();
    });
    step("cGridManager", mGridManager.get(), [&](cGridManager& part) { part.Process(tick); });
}

// Reached from GameManager, so it runs under the game lock. The loop reads next after the send, so
// SendEventQuestList must leave the connection on the busy list. Connections whose character is
// missing or not in the game are passed over.
void cGameProcess::SendTimeEventQuest()
{
    const cObjectManager* objects = OBJECTMANAGER;
    if (!mSocketContextPool || !objects)
        return;
    for (PerSocketContext* connection = mSocketContextPool->GetBusyHead(); connection; connection = connection->next)
    {
        cPlayer* player = objects->GetPlayer(Sessions().Session(connection).characterIdx);
        if (player && player->IsGameIn())
            cQuestFlow(*player).SendEventQuestList(QUEST_TRIGGER_EVENT);
    }
}

void cGameProcess::BackendThreadFps(std::uint64_t tick)
{
    if (mNextFpsTick < tick)
    {
        // mNextFpsTick still holds the last report's tick plus 1000, so the divisor is the time
        // since that report. With reports at 5000 and 6008 it is 6008 - 6000 + 1000 = 1008 ms, and
        // 62 frames print as 61.51.
        if (OPTIONS.fps)
            std::printf("FPS:%6.2f / FRAME:%d\tGameProcess Thread\n",
                        mFrameCount * 1000.0 / static_cast<double>(tick - mNextFpsTick + 1000), mFrameCount);
        mNextFpsTick = tick + 1000;
        mFrameCount = 0;
        // Tied to the one-second report but not to OPTIONS.fps, so it runs even when no frame rate
        // is printed.
        SummariseRepeatedLines();
    }
    else
        ++mFrameCount;
    // Taken before the wait, so this is the frame's working time alone; mMaxFrameTime below
    // includes the wait.
    const auto elapsed = static_cast<std::uint32_t>(Now() - tick);
    mLastElapsed = elapsed;
    mMaxElapsed = std::max(mMaxElapsed, elapsed);
    if (elapsed > DELAY_WARNING_MS)
        WriteLog("Warning - Delays may occur on the server. Elapsed Tick(=%d).", elapsed);
    // A frame under 12 ms waits out the rest of its 16 ms, and a longer one asks for a fixed 5 ms:
    // 4 ms of work waits 12, 11 waits 5, and 30 also waits 5. The request is therefore never below
    // 5 ms, and the subtraction cannot wrap because elapsed is under 12 there.
    WaitForFrame(elapsed < HEAVY_FRAME_MS ? FRAME_MS - elapsed : HEAVY_FRAME_SLEEP_MS);
    mMaxFrameTime = std::max(mMaxFrameTime, static_cast<std::uint32_t>(Now() - tick));
}

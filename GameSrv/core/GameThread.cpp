// The game thread: the start-up phase (tables, default items, channel check, database initialisation, theme
// rooms, the login server's echo, the captcha offset), the 16 ms frame loop, and the end phase that saves every
// client and tells both databases that the server is down.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/GameSrvSettings.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/skill/Drop.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/social/DuelManager.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/PVPManager.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/social/QuestManager.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "common/Clock.h"
#include "common/Timer.h"
#include "common/db/SQLRequestPool.h"
#include "common/net/Recver.h"

namespace
{
struct TableRequest
{
    std::uint32_t code;
    std::uint32_t length;
};
// The start-up table requests in bit order; every record is sent all zero.
constexpr TableRequest TABLE_REQUESTS[] = {
    {0x2015, 8}, {0x2016, 8}, {0x2017, 8}, {0x2018, 8}, {0x2019, 8},  {0x201A, 8}, {0x201B, 8},
    {0x201C, 8}, {0x201D, 8}, {0x201E, 8}, {0x201F, 8}, {0x20B5, 12}, {0x20EE, 4}, {0x20F2, 7},
};
constexpr std::uint32_t ALL_TABLES = 0x3FFF;
constexpr std::uint32_t SQL_VERIFY_DEFAULT_ITEMS = 0x202B;
constexpr std::uint32_t STATUS_PERIOD_MS = 20000;
constexpr std::uint32_t FRAME_MS = 16;
constexpr std::uint32_t HEAVY_FRAME_MS = 12;
constexpr std::uint32_t HEAVY_FRAME_SLEEP_MS = 5;
constexpr std::uint32_t DELAY_WARNING_MS = 1000;
constexpr std::uint32_t GUARD_SLEEP_MS = 50;

const std::uint8_t ZERO_RECORD[64] = {};

// "Caught '%s' ..." for a thrown text, "In %s Method ..." for anything else; then the pause and the throw on.
template <class Work>
void Guard(const char* step, const char* thrower, cGameProcess& game, Work&& work, bool partPools = false)
{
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
        SendChannelStatus(CHANNEL_STATUS_FAILED);
        mStop = true;
        BackendThreadEnd();
        throw;
    }
}

bool cGameProcess::SendChannelStatus(std::uint32_t status)
{
    return mStartRequests && mStartRequests->SendChannelStatus(GetOriginId(), static_cast<std::uint8_t>(status));
}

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

bool cGameProcess::PostRequest(PerSocketContext* connection, std::uint32_t code, const void* record,
                               std::uint32_t length, std::uint32_t flags)
{
    return mStartRequests && mStartRequests->Post(connection, code, record, length, flags);
}

void cGameProcess::BackendThreadBegin()
{
    std::uint64_t tick = Now();
    while (!mStop)
    {
        DrainInbox();
        {
            cCSLock lock(mLock);
            if (StartupPass(tick))
                return;
        }
        IoContextPresent();
        ReleaseClosed();
        BackendThreadFps(tick);
        tick = Now();
    }
}

bool cGameProcess::StartupPass(std::uint64_t tick)
{
    if (!(mStartStage & START_LOGGED))
    {
        if (WriteLog("To start from the GameProcess '%s:%d'.", Inetnum(mListenAddr).c_str(), mListenPort))
            mStartStage |= START_LOGGED;
    }
    else if (!(mStartStage & START_TABLES))
    {
        if (!(mRequestPosted & POSTED_TABLES))
            PostTableRequests();
        else if (mTableLoaded == ALL_TABLES)
            mStartStage |= START_TABLES;
    }
    else if (!(mStartStage & START_DEFAULT_ITEMS))
    {
        if (!(mRequestPosted & POSTED_DEFAULT_ITEMS))
        {
            if (PostRequest(nullptr, SQL_VERIFY_DEFAULT_ITEMS, ZERO_RECORD, 8, 0))
                mRequestPosted |= POSTED_DEFAULT_ITEMS;
            else
                WriteLog("Default Items Table can not start the scan.");
        }
    }
    else if (!(mStartStage & START_CHANNEL_CHECKED))
    {
        if (!(mRequestPosted & POSTED_CHANNEL_CHECK))
        {
            sockaddr_in firewall{};
            ParseFirewall(firewall);
            if (mStartRequests && mStartRequests->RequestChannelCheck(mServerNo, mChannelNo, mFirewall,
                                                                      firewall.sin_addr.s_addr, mListenPort))
                mRequestPosted |= POSTED_CHANNEL_CHECK;
            else
                WriteLog("You can not ask for the channel number of the server(=%d).", mServerNo);
        }
    }
    else if (!(mStartStage & START_DB_INITIALISED))
    {
        if (!(mRequestPosted & POSTED_INIT))
        {
            if (mStartRequests && mStartRequests->RequestInit(mChannelNo))
                mRequestPosted |= POSTED_INIT;
            else
                WriteLog("Game Database initialization of the request can not be [%d-%d].", mServerNo, mChannelNo);
        }
    }
    else if (!(mStartStage & START_THEMES))
    {
        if (mServerType != _E_ST_ID_THEME_ && mServerType != _E_ST_ID_WAVE_)
            mStartStage |= START_THEMES;
        else if (!(mRequestPosted & POSTED_THEMES))
        {
            // The theme-time table comes with the theme rooms; until then every channel takes the default hours.
            const sThemeCreateRecord record{static_cast<std::int16_t>(mInstanceChannel), 12, 24, 4096, {}, {}, {}, 0};
            if (PostRequest(nullptr, SQL_GAME_PROCESS_THEME_CREATE, &record, sizeof(record), 0))
                mRequestPosted |= POSTED_THEMES;
        }
    }
    else if (!(mRunStage & RUN_ECHO))
        ChannelManager(tick);
    else if (mRunStage & RUN_CAPTCHA)
        return true;
    else if (mStartRequests && mStartRequests->RequestCaptchaOffset())
        mRequestPosted |= POSTED_CAPTCHA;
    else
        mRequestPosted &= ~POSTED_CAPTCHA;
    return false;
}

bool cGameProcess::PostTableRequests()
{
    mTableRequested = 0;
    for (std::uint32_t bit = 0; bit < std::size(TABLE_REQUESTS); ++bit)
        if (PostRequest(nullptr, TABLE_REQUESTS[bit].code, ZERO_RECORD, TABLE_REQUESTS[bit].length, 0))
            mTableRequested |= 1u << bit;
    if (mTableRequested != ALL_TABLES)
        return false;
    mRequestPosted |= POSTED_TABLES;
    return true;
}

void cGameProcess::ParseFirewall(sockaddr_in& out) const
{
    out = sockaddr_in{};
    ::inet_pton(AF_INET, mFirewall.c_str(), &out.sin_addr);
}

void cGameProcess::BackendThreadProc()
{
    for (;;)
    {
        const std::uint64_t tick = Now();
        if (mStop)
        {
            SendChannelStatus(CHANNEL_STATUS_CLOSING);
            return;
        }
        const char* thrower = "BackendThreadProc";
        // What arrived since the last frame's wait is applied first, before the connections' frames.
        Guard("Inbox", thrower, *this, [&] { DrainInbox(); });
        Guard("ChannelManager", thrower, *this, [&] { ChannelManager(tick); });
        Guard("SocketManager", thrower, *this, [&] { SocketManager(tick); });
        Guard("GameManager", thrower, *this, [&] { GameManager(tick); });
        Guard("IoContextPresent", thrower, *this, [&] { IoContextPresent(); });
        Guard("BackendThreadFps", thrower, *this, [&] { BackendThreadFps(tick); });
    }
}

std::uint32_t ChannelLoadStatus(std::uint32_t connections)
{
    if (connections >= 1200)
        return CHANNEL_STATUS_LOAD_FULL;
    if (connections < 300)
        return CHANNEL_STATUS_LOAD_LOW;
    if (connections < 700)
        return CHANNEL_STATUS_LOAD_MID;
    return CHANNEL_STATUS_LOAD_HIGH;
}

void cGameProcess::ChannelManager(std::uint64_t tick)
{
    cCSLock lock(mLock);
    if (mNextStatusTick >= tick)
        return;
    if (mRunStage & RUN_ECHO)
    {
        std::uint32_t busy = 0, free = 0, total = 0;
        GetSocketContextCount(busy, free, total);
        mChannelStatus = ChannelLoadStatus(busy);
    }
    SendChannelStatus(mChannelStatus);
    mNextStatusTick = tick + STATUS_PERIOD_MS;
}

void cGameProcess::GameManager(std::uint64_t tick)
{
    cCSLock lock(mLock);
    const std::uint32_t delta = TIMER ? TIMER->GetElapsedTime() : 0;
    mAccumTime += delta;
    mWorldClock += delta;
    mFrameTime = delta;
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
    step("cDuelManager", mDuelManager.get(), [&](cDuelManager& part) { part.Process(frame, accum); });
    if (mServerType == _E_ST_ID_PVP_)
        step("cPVPManager", mPVPManager.get(), [&](cPVPManager& part) { part.Process(frame, accum); });
    else if (mServerType != _E_ST_ID_FIELD_)
        step("cThemeManager", mThemeManager.get(), [&](cThemeManager& part) { part.Process(frame, accum); });
    step("mpPartyManager", mpPartyManager.get(), [&](cPartyManager& part) { part.Process(frame, accum); });
    step("mpGuildManager", mpGuildManager.get(), [&](cGuildManager& part) { part.Process(frame, accum); });
    step("mpQuestManager", mpQuestManager.get(), [&](cQuestManager& part) { part.Process(frame, accum); });
    step("cGridManager", mGridManager.get(), [&](cGridManager& part) { part.Process(tick); });
}

void cGameProcess::BackendThreadFps(std::uint64_t tick)
{
    if (mNextFpsTick < tick)
    {
        if (OPTIONS.fps)
            std::printf("FPS:%6.2f / FRAME:%d\tGameProcess Thread\n",
                        mFrameCount * 1000.0 / static_cast<double>(tick - mNextFpsTick + 1000), mFrameCount);
        mNextFpsTick = tick + 1000;
        mFrameCount = 0;
    }
    else
        ++mFrameCount;
    const auto elapsed = static_cast<std::uint32_t>(Now() - tick);
    mLastElapsed = elapsed;
    mMaxElapsed = std::max(mMaxElapsed, elapsed);
    if (elapsed > DELAY_WARNING_MS)
        WriteLog("Warning - Delays may occur on the server. Elapsed Tick(=%d).", elapsed);
    WaitForFrame(elapsed < HEAVY_FRAME_MS ? FRAME_MS - elapsed : HEAVY_FRAME_SLEEP_MS);
    mMaxFrameTime = std::max(mMaxFrameTime, static_cast<std::uint32_t>(Now() - tick));
}

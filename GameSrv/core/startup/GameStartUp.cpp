// The start-up pass of the game thread: each step posts its request once and waits for the result that sets its
// stage bit; once the login server has echoed the channel, the captcha offset completes the start.
#include "GameSrv/core/startup/GameStartUp.h"

#include <arpa/inet.h>

#include <iterator>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/social/ThemeManager.h"

namespace
{
// One request of the table step. Its index in TABLE_REQUESTS is its bit in mTableRequested and
// mTableLoaded, so the order of entries is fixed by the result handlers.
struct TableRequest
{
    std::uint32_t code;
    // Bytes sent from ZERO_RECORD, which has 64, so no entry may ask for more.
    std::uint32_t length;
};
// The start-up table requests in bit order; every record is sent all zero.
constexpr TableRequest TABLE_REQUESTS[] = {
    {0x2015, 8}, {0x2016, 8}, {0x2017, 8}, {0x2018, 8}, {0x2019, 8},  {0x201A, 8}, {0x201B, 8},
    {0x201C, 8}, {0x201D, 8}, {0x201E, 8}, {0x201F, 8}, {0x20B5, 12}, {0x20EE, 4}, {0x20F2, 7},
};
// One bit for each of the 14 entries, 0 to 13. It has to grow with the list, or the table step
// ends too early or never.
constexpr std::uint32_t ALL_TABLES = 0x3FFF;
constexpr std::uint32_t SQL_VERIFY_DEFAULT_ITEMS = 0x202B;
constexpr std::uint32_t STATUS_PERIOD_MS = 20000;

const std::uint8_t ZERO_RECORD[64] = {};
} // namespace

// False when there is no request object or the message was not sent. The status travels as a
// single byte.
bool cGameStartUp::SendChannelStatus(std::uint32_t status)
{
    cGameStartRequests* requests = mGame.StartRequests();
    return requests && requests->SendChannelStatus(mGame.GetOriginId(), static_cast<std::uint8_t>(status));
}

// Each call handles the first step whose stage bit is missing, so steps never overlap. Up to the
// themes, a posted bit stops a request from being repeated while its answer is due, and a failed
// post leaves that bit clear so that the next pass tries again.
bool cGameStartUp::StartupPass(std::uint64_t tick)
{
    if (!(mStartStage & START_LOGGED))
    {
        if (cGameProcess::WriteLog("To start from the GameProcess '%s:%d'.",
                                   Inetnum(mGame.GetListenAddress()).c_str(), mGame.GetListenPort()))
            mStartStage |= START_LOGGED;
    }
    else if (!(mStartStage & START_TABLES))
    {
        // The result handlers fill mTableLoaded; this step only compares it with the full mask.
        if (!(mRequestPosted & POSTED_TABLES))
            PostTableRequests();
        else if (mTableLoaded == ALL_TABLES)
            mStartStage |= START_TABLES;
    }
    else if (!(mStartStage & START_DEFAULT_ITEMS))
    {
        if (!(mRequestPosted & POSTED_DEFAULT_ITEMS))
        {
            if (mGame.PostRequest(SQL_VERIFY_DEFAULT_ITEMS, ZERO_RECORD, 8))
                mRequestPosted |= POSTED_DEFAULT_ITEMS;
            else
                cGameProcess::WriteLog("Default Items Table can not start the scan.");
        }
    }
    else if (!(mStartStage & START_CHANNEL_CHECKED))
    {
        // Has to come before the database initialization, which is requested with the channel
        // number this answer brings.
        if (!(mRequestPosted & POSTED_CHANNEL_CHECK))
        {
            sockaddr_in firewall{};
            ::inet_pton(AF_INET, mGame.GetFirewall().c_str(), &firewall.sin_addr);
            cGameStartRequests* requests = mGame.StartRequests();
            if (requests && requests->RequestChannelCheck(mGame.GetServerNo(), mGame.GetChannelNo(),
                                                          mGame.GetFirewall(), firewall.sin_addr.s_addr,
                                                          mGame.GetListenPort()))
                mRequestPosted |= POSTED_CHANNEL_CHECK;
            else
                cGameProcess::WriteLog("You can not ask for the channel number of the server(=%d).",
                                       mGame.GetServerNo());
        }
    }
    else if (!(mStartStage & START_DB_INITIALISED))
    {
        if (!(mRequestPosted & POSTED_INIT))
        {
            cGameStartRequests* requests = mGame.StartRequests();
            if (requests && requests->RequestInit(mGame.GetChannelNo()))
                mRequestPosted |= POSTED_INIT;
            else
                cGameProcess::WriteLog("Game Database initialization of the request can not be [%d-%d].",
                                       mGame.GetServerNo(), mGame.GetChannelNo());
        }
    }
    else if (!(mStartStage & START_THEMES))
    {
        // Only theme and wave servers wait for a schedule; other types pass the step without a
        // request.
        if (mGame.GetServerType() != _E_ST_ID_THEME_ && mGame.GetServerType() != _E_ST_ID_WAVE_)
            mStartStage |= START_THEMES;
        else if (!(mRequestPosted & POSTED_THEMES))
        {
            // The channel's opening hours from the theme-time table (the default hours without a row).
            const auto channel = static_cast<std::int16_t>(mGame.GetInstanceChannel());
            // May be null, in which case the default hours are used.
            const cThemeManager* themes = THEMEMANAGER;
            const ThemeTimeRecord hours =
                themes != nullptr ? themes->GetThemeTime(mGame.GetInstanceChannel()) : cThemeTimeScript::kDefault;
            const sThemeCreateRecord record{channel, static_cast<std::int8_t>(hours.mFixTime),
                                            static_cast<std::int8_t>(hours.mVarTime), 4096, {}, {}, {}, 0};
            if (mGame.PostRequest<SQL_GAME_PROCESS_THEME_CREATE>(nullptr, record))
                mRequestPosted |= POSTED_THEMES;
        }
    }
    else if (!(mRunStage & RUN_ECHO))
        ChannelManager(tick);
    else if (mRunStage & RUN_CAPTCHA)
        return true;
    else if (mGame.StartRequests() && mGame.StartRequests()->RequestCaptchaOffset())
        mRequestPosted |= POSTED_CAPTCHA;
    else
        mRequestPosted &= ~POSTED_CAPTCHA;
    // Also returned by a pass that has just set a stage bit: the following step begins with the
    // next call.
    return false;
}

bool cGameStartUp::PostTableRequests()
{
    // Starts from nothing on each attempt, because after a partial failure the whole set is posted
    // again.
    mTableRequested = 0;
    for (std::uint32_t bit = 0; bit < std::size(TABLE_REQUESTS); ++bit)
        if (mGame.PostRequest(TABLE_REQUESTS[bit].code, ZERO_RECORD, TABLE_REQUESTS[bit].length))
            mTableRequested |= 1u << bit;
    // One failed post is enough to miss the mask: without bit 12 the value is 0x2FFF instead of
    // 0x3FFF. POSTED_TABLES then stays clear and the next pass repeats the requests.
    if (mTableRequested != ALL_TABLES)
        return false;
    mRequestPosted |= POSTED_TABLES;
    return true;
}

// The lower bound belongs to the higher level: 299 is low, 300 to 699 mid, 700 to 1199 high, and
// 1200 or more full.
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

void cGameStartUp::ChannelManager(std::uint64_t tick)
{
    cCSLock lock(mGame.Lock());
    // Strictly later ticks pass: after a status at tick 5000 the next is due past 25000, so 25000
    // itself still returns.
    if (mNextStatusTick >= tick)
        return;
    // Before the echo the status set by the database start is sent unchanged; from then on it
    // follows the busy connections.
    if (mRunStage & RUN_ECHO)
    {
        std::uint32_t busy = 0, free = 0, total = 0;
        mGame.GetSocketContextCount(busy, free, total);
        mChannelStatus = ChannelLoadStatus(busy);
    }
    SendChannelStatus(mChannelStatus);
    // Moved on whether or not the message went out, so a failed one is followed by another only
    // after the full period.
    mNextStatusTick = tick + STATUS_PERIOD_MS;
}

#pragma once
// The world server's start-up sequence: the game thread's start-up pass (tables, default items, channel check,
// database initialisation, theme rooms, the login server's echo, the captcha offset), the server-level results that
// advance it, the channel status reported to the login server, and the stage bits that the end phase continues.
#include <cstddef>
#include <cstdint>
#include <functional>

#include <sql.h>
#include <sqlext.h>

#include "GameSrv/core/link/WorldLink.h"

class cGameProcess;
struct PerIoContext;
struct sChannelCheckRecord;
struct sDropLimitSelectRecord;
struct sGameInitRecord;
struct sThemeCreateRecord;
struct sVerifyGuildRecord;
struct sVerifyRecord;

// The schedule of a theme channel as the game database last answered it.
struct ThemeSchedule
{
    std::uint16_t themeIdx;
    std::uint8_t fixTime;
    std::uint8_t varTime;
    std::int16_t maxRoom;
    TIMESTAMP_STRUCT lastDate;
    std::int64_t validThru; // calendar time, seconds
};
// The item tables that the start-up verifies and reads row by row (table bits 0 to 10).
inline constexpr std::uint32_t ITEM_TABLE_COUNT = 11;
// The channel name: 51 UTF-16 characters and the terminator.
inline constexpr std::size_t CHANNEL_NAME_UNITS = 52;

// Channel status values reported to the login server.
enum eChannelStatus : std::uint32_t
{
    CHANNEL_STATUS_READY = 1,
    CHANNEL_STATUS_LOAD_LOW = 2, // under 300 connections
    CHANNEL_STATUS_LOAD_MID = 3, // under 700
    CHANNEL_STATUS_LOAD_HIGH = 4, // under 1,200
    CHANNEL_STATUS_LOAD_FULL = 5,
    CHANNEL_STATUS_CLOSING = 6,
    CHANNEL_STATUS_FAILED = 11,
};

// Channel status by the number of connections.
std::uint32_t ChannelLoadStatus(std::uint32_t connections);

// Start-up stage bits (mStartStage).
enum eStartStage : std::uint8_t
{
    START_LOGGED = 0x01,
    START_TABLES = 0x08,
    START_DEFAULT_ITEMS = 0x10,
    START_CHANNEL_CHECKED = 0x20,
    START_DB_INITIALISED = 0x40,
    START_THEMES = 0x80,
};
// Run stage bits (mRunStage).
enum eRunStage : std::uint8_t
{
    RUN_ECHO = 0x01,       // the login server acknowledged the channel
    RUN_SHUTDOWN = 0x02,   // the game database's shutdown answered
    RUN_SERVERDOWN = 0x04, // the member database's server-down answered
    RUN_STATS = 0x08,
    RUN_GUILDS = 0x10,
    RUN_CAPTCHA = 0x20, // the captcha offset is known: start-up complete
};
// Requests in flight of the start-up and end phases (mRequestPosted).
enum eRequestPosted : std::uint32_t
{
    POSTED_TABLES = 0x001,
    POSTED_DEFAULT_ITEMS = 0x002,
    POSTED_CHANNEL_CHECK = 0x004,
    POSTED_INIT = 0x008,
    POSTED_THEMES = 0x010,
    POSTED_SHUTDOWN = 0x040,
    POSTED_SERVERDOWN = 0x080,
    POSTED_CAPTCHA = 0x200,
};

class cGameStartUp
{
public:
    explicit cGameStartUp(cGameProcess& game) : mGame(game) {}

    // One step of the start-up (GameStartUp.cpp), under the game lock; true once the start-up is complete.
    bool StartupPass(std::uint64_t tick);
    // The channel status to the login server every 20 s; from the echo on, the load level.
    void ChannelManager(std::uint64_t tick);
    // This channel's status to the login server; false when it could not be sent.
    bool SendChannelStatus(std::uint32_t status);
    std::uint32_t GetChannelStatus() const { return mChannelStatus; }

    // The start-up and shutdown results (GameSQLStartup.cpp).
    void ServerDownWritten();
    void GameDatabaseStarted(const sGameInitRecord& record);
    void GameDatabaseStopped(const sGameInitRecord& record);
    void DefaultItemsVerified(const sVerifyRecord& record, const PerIoContext& context);
    void ItemTableChecked(std::uint32_t bit, const sVerifyRecord& record, const PerIoContext& context);
    // Row `row` of a table came back holding the row numbered `number`; `insert` puts it into its table.
    void ItemRowRead(std::uint32_t bit, std::uint32_t row, std::uint32_t number, const PerIoContext& context,
                     const std::function<bool()>& insert);
    void ChannelChecked(const sChannelCheckRecord& record);
    void CaptchaOffsetKnown(std::uint32_t maximum);
    void ThemeScheduleKnown(const sThemeCreateRecord& record);
    void GuildsVerified(const sVerifyGuildRecord& record, const PerIoContext& context);
    // A guild row of the start came back: once all have, the guild step is done when every guild expected loaded.
    void GuildRowCounted();
    // The game masters' events (no drops) or the drop windows arrived.
    void StartListLoaded(const PerIoContext& context, const sDropLimitSelectRecord* drops);
    // A table the world cannot run without did not load: logged, and the game thread ends its start.
    void StopStart(const char* reason);

    // What the start-up results keep: the member database's name of this channel, and the theme schedule of an
    // instanced channel (none for other channels).
    const char16_t* GetChannelName() const { return mChannelName; }
    ThemeSchedule* GetThemeSchedule(std::uint32_t channelNo);

    // Start-up and end-phase state; the database and link results report here.
    std::uint32_t mTableRequested = 0;
    std::uint32_t mTableLoaded = 0;
    std::uint32_t mRequestPosted = 0;
    std::uint8_t mStartStage = 0;
    std::uint8_t mRunStage = 0;
    std::uint32_t mChannelStatus = 0;
    // The end phase waits this long for the databases' last answers.
    std::uint32_t mEndAnswerWaitMs = 30000;
    char16_t mChannelName[CHANNEL_NAME_UNITS] = {};
    ThemeSchedule mThemeSchedules[THEME_CHANNEL_COUNT] = {}; // by theme channel slot
    // Row counts of the item tables as their verify calls answered them, by table bit.
    std::uint32_t mTableRows[ITEM_TABLE_COUNT] = {};

private:
    bool PostTableRequests();

    cGameProcess& mGame;
    std::uint64_t mNextStatusTick = 0;
};

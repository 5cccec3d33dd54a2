// The server-level results: the channel's registration in the member database, the captcha offset, the game
// database's start and stop, the theme schedule, the default items and the item tables read row by row (ten rows
// of a table in flight), plus the guild, event and drop-limit checks that complete the start's table step.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GameSrv/services/CalendarTime.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/services/GameSrvSettings.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/RandomTable.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/skill/Drop.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/ThemeManager.h"

namespace
{
// Upper limit on rows of one item table being read at the same time. ItemTableChecked opens the
// window with rows 1 to 10, and ItemRowRead asks for row n + 10 when row n is in, so each answer
// brings at most one new request.
constexpr std::uint32_t ROWS_IN_FLIGHT = 10;
// These three steps share mTableRequested and mTableLoaded with the item tables, whose bits are 0
// to 10. The positions must match the order of TABLE_REQUESTS in the start-up pass, where entries
// 11, 12 and 13 are these checks, since PostTableRequests sets each bit from the entry's index.
constexpr std::uint32_t GUILD_BIT = 1u << 11, GM_EVENT_BIT = 1u << 12, DROP_LIMIT_BIT = 1u << 13;

// One row result into its table: false when the item manager refuses the row (its number outside 1..count, or
// already there).
template <class Record, auto Insert>
bool InsertRow(const Record& record, const PerIoContext&)
{
    // Insert is a compile-time pointer to a member, so each table gets its own plain function of
    // the shape RowRead expects. The context goes unused because such a record carries a single
    // row.
    return (ITEMMANAGER->*Insert)(record.row);
}

// The cooltime result needs its own insert because one record carries a list of entries under one
// row number, and how many of them are filled depends on the bytes received.
bool InsertCooltime(const sItemCooltimeSelect& record, const PerIoContext& context)
{
    // Only the rows the context holds count, whatever the count says.
    const std::uint32_t held = context.offset > offsetof(sItemCooltimeSelect, rows)
                                   ? (context.offset - offsetof(sItemCooltimeSelect, rows)) / sizeof(ItemCooltimeEntry)
                                   : 0;
    // The smallest of three limits wins: the count in the record, the entries received in full and
    // the size of the array. With a count of 5 but bytes for only 3 entries, 3 are passed on. A
    // result that ends before the list gives 0, since the comparison above keeps the unsigned
    // subtraction from wrapping.
    const std::uint32_t count = std::min({record.count, held, static_cast<std::uint32_t>(std::size(record.rows))});
    return ITEMMANAGER->InsertItemCooltime(record.rowNo, std::span(record.rows, count));
}

// A row of an item table by its number, counted from 1.
template <std::uint32_t Code>
bool PostRow(cGameProcess& game, std::uint32_t row)
{
    // The record starts zeroed, so the row number is the only thing the request carries. The
    // result has the same record type, and RowRead takes the row number from it again.
    SQLRecord<Code> record{};
    record.rowNo = row;
    return game.Post<Code>(record);
}

// What differs from one item table to the next, so that ItemTableChecked and ItemRowRead can serve
// them all. The position in ITEM_TABLES is the table's bit, and the entries must therefore keep
// the order of both the verify codes and the select codes, from which TableChecked and RowRead
// work out that bit.
struct ItemTableSteps
{
    // Used here to name the table in the log and in the reason for a stop; the count request
    // itself is posted from TABLE_REQUESTS.
    std::uint32_t verifyCode;
    // Names the row request in messages. The code actually posted is the one built into the
    // request function below, so the two must agree within an entry.
    std::uint32_t selectCode;
    // Called with the row count before the first row is asked for, as the inserts need the table
    // in place; false stops the start.
    bool (cItemManager::*alloc)(std::uint32_t count);
    // Asked after every row that was inserted; true sets the table's bit in mTableLoaded.
    bool (cItemManager::*complete)() const;
    // PostRow takes its code as a template argument, so this pointer is what lets a table picked
    // at run time reach the right instance.
    bool (*request)(cGameProcess& game, std::uint32_t row);
};

// By table bit.
const ItemTableSteps ITEM_TABLES[ITEM_TABLE_COUNT] = {
    {SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE, SQL_GAME_PROCESS_ITEM_DEFINE_SELECT, &cItemManager::AllocItemDefine,
     &cItemManager::IsDefineComplete, PostRow<SQL_GAME_PROCESS_ITEM_DEFINE_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_ABILITY, SQL_GAME_PROCESS_ITEM_ABILITY_SELECT, &cItemManager::AllocItemAbility,
     &cItemManager::IsAbilityComplete, PostRow<SQL_GAME_PROCESS_ITEM_ABILITY_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_COOLTIME2, SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT, &cItemManager::AllocItemCooltime,
     &cItemManager::IsCooltimeComplete, PostRow<SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_LIMIT, SQL_GAME_PROCESS_ITEM_LIMIT_SELECT, &cItemManager::AllocItemLimit,
     &cItemManager::IsLimitComplete, PostRow<SQL_GAME_PROCESS_ITEM_LIMIT_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_CARD, SQL_GAME_PROCESS_ITEM_CARD_SELECT, &cItemManager::AllocItemCard,
     &cItemManager::IsCardComplete, PostRow<SQL_GAME_PROCESS_ITEM_CARD_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_CARD_SLOT, SQL_GAME_PROCESS_ITEM_CARD_SLOT_SELECT, &cItemManager::AllocItemCardSlot,
     &cItemManager::IsCardSlotComplete, PostRow<SQL_GAME_PROCESS_ITEM_CARD_SLOT_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_TAROT, SQL_GAME_PROCESS_ITEM_TAROT_SELECT, &cItemManager::AllocItemTarot,
     &cItemManager::IsTarotComplete, PostRow<SQL_GAME_PROCESS_ITEM_TAROT_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCED, SQL_GAME_PROCESS_ITEM_ENHANCED_SELECT, &cItemManager::AllocItemEnhanced,
     &cItemManager::IsEnhancedComplete, PostRow<SQL_GAME_PROCESS_ITEM_ENHANCED_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCEDRATE, SQL_GAME_PROCESS_ITEM_ENHANCED_RATE_SELECT,
     &cItemManager::AllocItemEnhancedRate, &cItemManager::IsEnhancedRateComplete,
     PostRow<SQL_GAME_PROCESS_ITEM_ENHANCED_RATE_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_DISJOINT, SQL_GAME_PROCESS_ITEM_DISJOINT_SELECT, &cItemManager::AllocItemDisjoint,
     &cItemManager::IsDisjointComplete, PostRow<SQL_GAME_PROCESS_ITEM_DISJOINT_SELECT>},
    {SQL_GAME_PROCESS_VERIFY_ITEM_CHANGE, SQL_GAME_PROCESS_ITEM_CHANGE_SELECT, &cItemManager::AllocItemChange,
     &cItemManager::IsChangeComplete, PostRow<SQL_GAME_PROCESS_ITEM_CHANGE_SELECT>},
};

} // namespace

// Unlike most results here, this one is taken without looking at its posted bit first.
void cGameStartUp::ServerDownWritten()
{
    // The run stage records that the write is done, and the posted bit is released so that no
    // request counts as outstanding.
    mRunStage |= RUN_SERVERDOWN;
    mRequestPosted &= ~POSTED_SERVERDOWN;
}

void cGameStartUp::GameDatabaseStarted(const sGameInitRecord& record)
{
    // An answer counts only while its request is marked as posted. A second or late one is dropped
    // here and cannot put the channel status back to ready.
    if (!(mRequestPosted & POSTED_INIT))
        return;
    cGameProcess::WriteLog("ServerNum(=%d)::ChannelNum(=%d)is the result of the Game Database initialization. Remove "
                           "Cooltime (=%d).",
                           mGame.GetServerNo(), mGame.GetChannelNo(), record.removedCooltimes);
    // ChannelManager sends this value to the login server until the echo arrives; after that it
    // replaces the value with one worked out from the connections.
    mChannelStatus = CHANNEL_STATUS_READY;
    // Lets StartupPass go on to the theme step.
    mStartStage |= START_DB_INITIALISED;
    mRequestPosted &= ~POSTED_INIT;
}

void cGameStartUp::GameDatabaseStopped(const sGameInitRecord& record)
{
    // The same guard as for the start: without an outstanding shutdown request the answer changes
    // nothing.
    if (!(mRequestPosted & POSTED_SHUTDOWN))
        return;
    cGameProcess::WriteLog("ServerNum(=%d)::ChannelNum(=%d)is the result of termination of the Game Database. Remove "
                           "Cooltime (=%d).",
                           mGame.GetServerNo(), mGame.GetChannelNo(), record.removedCooltimes);
    // The end of the game database is kept in the run stage, not in the start stage that
    // StartupPass walks through.
    mRunStage |= RUN_SHUTDOWN;
    mRequestPosted &= ~POSTED_SHUTDOWN;
}

void cGameStartUp::DefaultItemsVerified(const sVerifyRecord& record, const PerIoContext& context)
{
    if (!(mRequestPosted & POSTED_DEFAULT_ITEMS))
        return;
    if (record.result != 0)
        cGameProcess::WriteLog("Error - %s - Count(=%d), Return Value(=%d).", SQLCodeName(context.iParam),
                               record.count, record.result);
    // Only a result of 0 passes the step. Any other value leaves the stage bit clear, which holds
    // StartupPass at the default items.
    if (record.result == 0)
        mStartStage |= START_DEFAULT_ITEMS;
    else
        mStartStage &= ~START_DEFAULT_ITEMS;
    // Released on success and failure alike. After a failure StartupPass finds neither the stage
    // bit nor the posted bit and posts the check again, so the step repeats until the result is 0.
    mRequestPosted &= ~POSTED_DEFAULT_ITEMS;
}

namespace
{
// A verify call's count of an item table, the table's bit taken from its code.
template <std::uint32_t Code>
void TableChecked(const sVerifyRecord& record, const GameResult& r)
{
    // The distance from the first verify code is the table's bit: the first code gives 0, the next
    // one 1. This holds only while the verify codes are consecutive and in the order of
    // ITEM_TABLES.
    r.game.StartUp().ItemTableChecked(Code - SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE, record, r.context);
}

// A row of an item table, put into the table by Insert; the number in the row behind the record's row number.
template <std::uint32_t Code, bool (*Insert)(const SQLRecord<Code>&, const PerIoContext&)>
void RowRead(const SQLRecord<Code>& record, const GameResult& r)
{
    // Read only for the message about a refused row, where it shows which number the database gave
    // for the row asked for.
    std::uint32_t number = 0;
    // Copied as bytes, because the row types differ from table to table and have no common member
    // to name here.
    std::memcpy(&number, reinterpret_cast<const char*>(&record) + sizeof(record.rowNo), sizeof(number));
    // The insert is handed over as a callable, so ItemRowRead can check the request's result
    // before the record is touched. It captures by reference and must be called before this
    // function returns.
    r.game.StartUp().ItemRowRead(Code - SQL_GAME_PROCESS_ITEM_DEFINE_SELECT, record.rowNo, number, r.context,
                                 [&] { return Insert(record, r.context); });
}

template <std::uint32_t Code, auto Insert>
constexpr GameRequest RowOf()
{
    // Joins the two templates for tables whose record holds one row. The cooltime table is
    // registered by hand below, as its insert also needs the context.
    return ServerRequest<Code, RowRead<Code, InsertRow<SQLRecord<Code>, Insert>>>();
}

// This function and those after it only pass a result on to the start-up object of the game it
// belongs to. They exist because a registration takes a free function as template argument; the
// checks and state changes are in the methods.
void ChannelChecked(const sChannelCheckRecord& record, const GameResult& r)
{
    r.game.StartUp().ChannelChecked(record);
}
void CaptchaOffsetKnown(const sCaptchaOffsetRecord& record, const GameResult& r)
{
    r.game.StartUp().CaptchaOffsetKnown(record.maximum);
}
void GameDatabaseStarted(const sGameInitRecord& record, const GameResult& r)
{
    r.game.StartUp().GameDatabaseStarted(record);
}
void GameDatabaseStopped(const sGameInitRecord& record, const GameResult& r)
{
    r.game.StartUp().GameDatabaseStopped(record);
}
void ThemeScheduleKnown(const sThemeCreateRecord& record, const GameResult& r)
{
    r.game.StartUp().ThemeScheduleKnown(record);
}
void DefaultItemsVerified(const sVerifyRecord& record, const GameResult& r)
{
    // The context goes along because the method takes the request's name for its error message
    // from it.
    r.game.StartUp().DefaultItemsVerified(record, r.context);
}
void GuildsVerified(const sVerifyGuildRecord& record, const GameResult& r)
{
    r.game.StartUp().GuildsVerified(record, r.context);
}
void DropLimitsLoaded(const sDropLimitSelectRecord& record, const GameResult& r)
{
    // The address marks this as the drop-limit result; the event check calls the same method with
    // nullptr.
    r.game.StartUp().StartListLoaded(r.context, &record);
}
} // namespace

// Ties each request code to the function that handles its result. A new item table needs entries
// for its count and its rows here, an entry in ITEM_TABLES and one in TABLE_REQUESTS, all at the
// matching position. The two lambdas serve results for which no record is handed on.
GAME_RESULTS(
    gStartResults,
    ServerRequest(SQL_GAME_PROCESS_SERVERDOWN, [](const GameResult& r) { r.game.StartUp().ServerDownWritten(); }),
    ServerRequest<SQL_GAME_PROCESS_CHANNEL_CHECK, ChannelChecked>(),
    ServerRequest<SQL_GAME_PROCESS_CAPTCHA_OFFSET, CaptchaOffsetKnown>(),
    ServerRequest<SQL_GAME_PROCESS_INIT, GameDatabaseStarted>(),
    ServerRequest<SQL_GAME_PROCESS_SHUTDOWN, GameDatabaseStopped>(),
    ServerRequest<SQL_GAME_PROCESS_THEME_CREATE, ThemeScheduleKnown>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_DEFAULT_ITEMS, DefaultItemsVerified>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_GUILD, GuildsVerified>(),
    ServerRequest(SQL_GAME_PROCESS_VERIFY_GM_EVENT,
                  [](const GameResult& r) { r.game.StartUp().StartListLoaded(r.context, nullptr); }),
    ServerRequest<SQL_GAME_PROCESS_ITEM_DROPLIMIT_SELECT, DropLimitsLoaded>(),
    // The item tables: each one's count, then its rows.
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_DEFINE>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_ABILITY, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_ABILITY>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_COOLTIME2, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_COOLTIME2>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_LIMIT, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_LIMIT>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_CARD, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_CARD>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_CARD_SLOT, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_CARD_SLOT>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_TAROT, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_TAROT>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCED, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCED>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCEDRATE, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_ENHANCEDRATE>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_DISJOINT, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_DISJOINT>>(),
    ServerRequest<SQL_GAME_PROCESS_VERIFY_ITEM_CHANGE, TableChecked<SQL_GAME_PROCESS_VERIFY_ITEM_CHANGE>>(),
    RowOf<SQL_GAME_PROCESS_ITEM_DEFINE_SELECT, &cItemManager::InsertItemDefine>(),
    RowOf<SQL_GAME_PROCESS_ITEM_ABILITY_SELECT, &cItemManager::InsertItemAbility>(),
    ServerRequest<SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT,
                  RowRead<SQL_GAME_PROCESS_ITEM_COOLTIME2_SELECT, InsertCooltime>>(),
    RowOf<SQL_GAME_PROCESS_ITEM_LIMIT_SELECT, &cItemManager::InsertItemLimit>(),
    RowOf<SQL_GAME_PROCESS_ITEM_CARD_SELECT, &cItemManager::InsertItemCard>(),
    RowOf<SQL_GAME_PROCESS_ITEM_CARD_SLOT_SELECT, &cItemManager::InsertItemCardSlot>(),
    RowOf<SQL_GAME_PROCESS_ITEM_TAROT_SELECT, &cItemManager::InsertItemTarot>(),
    RowOf<SQL_GAME_PROCESS_ITEM_ENHANCED_SELECT, &cItemManager::InsertItemEnhanced>(),
    RowOf<SQL_GAME_PROCESS_ITEM_ENHANCED_RATE_SELECT, &cItemManager::InsertItemEnhancedRate>(),
    RowOf<SQL_GAME_PROCESS_ITEM_DISJOINT_SELECT, &cItemManager::InsertItemDisjoint>(),
    RowOf<SQL_GAME_PROCESS_ITEM_CHANGE_SELECT, &cItemManager::InsertItemChange>());

// Common way out when an item table cannot be loaded. It logs the reason and asks the game to
// stop; the callers return at once, leaving the table's bit in mTableLoaded unset, so StartupPass
// cannot move past the table step meanwhile.
void cGameStartUp::StopStart(const char* reason)
{
    cGameProcess::WriteLog("The start stops: %s.", reason);
    mGame.RequestStop();
}

void cGameStartUp::ItemTableChecked(std::uint32_t bit, const sVerifyRecord& record, const PerIoContext& context)
{
    // The bit is set when the request is posted and cleared by the first answer, so a repeated
    // count cannot allocate the table again while its rows are coming in.
    if (!(mTableRequested & (1u << bit)))
        return;
    mTableRequested &= ~(1u << bit);
    const ItemTableSteps& table = ITEM_TABLES[bit];
    if (context.requestResult != 0 || record.result != 0 || record.count < 0)
    {
        cGameProcess::WriteLog("Error - %s - Count(=%d), Return Value(=%d).", SQLCodeName(table.verifyCode),
                               record.count, record.result);
        // Without the table the world would run with items it does not know, and the players' items of it would be
        // taken for invalid.
        return StopStart(SQLCodeName(table.verifyCode));
    }
    // Negative counts were turned away above, so the conversion cannot yield a huge row count.
    const auto count = static_cast<std::uint32_t>(record.count);
    if (!(ITEMMANAGER->*table.alloc)(count))
        return StopStart(SQLCodeName(table.verifyCode));
    // Stored before any row is requested, since ItemRowRead compares against it to decide whether
    // another row is left to ask for.
    mTableRows[bit] = count;
    // An empty table is complete as it stands.
    if (count == 0)
        mTableLoaded |= 1u << bit;
    // Opens the window: a table of 25 rows starts with requests for 1 to 10, one of 4 rows with
    // all 4, and an empty one with none. The remaining rows are requested by ItemRowRead.
    for (std::uint32_t row = 1; row <= std::min(count, ROWS_IN_FLIGHT); ++row)
    {
        if (!table.request(mGame, row))
            return StopStart(SQLCodeName(table.selectCode));
    }
}

void cGameStartUp::ItemRowRead(std::uint32_t bit, std::uint32_t row, std::uint32_t number, const PerIoContext& context,
                               const std::function<bool()>& insert)
{
    const ItemTableSteps& table = ITEM_TABLES[bit];
    // Checked before the insert, so a failed read never puts its record into the table.
    if (context.requestResult != 0)
    {
        cGameProcess::WriteLog("Error - %s - Row(=%u) could not be read.", SQLCodeName(table.selectCode), row);
        return StopStart(SQLCodeName(table.selectCode));
    }
    // A refused row leaves a gap that no later request fills, so the table could not become
    // complete; the start is stopped instead of waiting for it.
    if (!insert())
    {
        cGameProcess::WriteLog("Error - %s - Row(=%u) came back numbered %u, not one of 1 to %u: it is dropped.",
                               SQLCodeName(table.selectCode), row, number, mTableRows[bit]);
        return StopStart(SQLCodeName(table.selectCode));
    }
    // Completeness is asked of the item manager and not derived from the row number, because
    // answers may come in any order. Otherwise the row ten further on is requested if there is
    // one: with 25 rows, row 1 brings row 11 and row 15 brings row 25, while rows 16 to 25 ask for
    // nothing more.
    if ((ITEMMANAGER->*table.complete)())
        mTableLoaded |= 1u << bit;
    else if (row + ROWS_IN_FLIGHT <= mTableRows[bit] && !table.request(mGame, row + ROWS_IN_FLIGHT))
        StopStart(SQLCodeName(table.selectCode));
}

void cGameStartUp::ChannelChecked(const sChannelCheckRecord& record)
{
    // Only the answer to an outstanding check may change the channel's name and number.
    if (!(mRequestPosted & POSTED_CHANNEL_CHECK))
        return;
    // The name is cut to its field and always ends in its terminator.
    std::memcpy(mChannelName, record.channelName, sizeof(char16_t) * (CHANNEL_NAME_UNITS - 1));
    // The copy above leaves this last unit out, so the terminator is set here whatever the record
    // held.
    mChannelName[CHANNEL_NAME_UNITS - 1] = 0;
    // The number from the database replaces the one the request was sent with. It has to be in
    // place before the stage bit below is set, because the next step passes it to RequestInit.
    mGame.SetChannelNo(static_cast<std::uint32_t>(record.channelNo));
    if (OPTIONS.verbose)
        std::printf("ServerNum(=%d) - ChannelNum(=%d) is started.\n", mGame.GetServerNo(), mGame.GetChannelNo());
    cGameProcess::WriteLog("ServerNum(=%d) - ChannelNum(=%d) is started.", mGame.GetServerNo(), mGame.GetChannelNo());
    mRequestPosted &= ~POSTED_CHANNEL_CHECK;
    mStartStage |= START_CHANNEL_CHECKED;
}

void cGameStartUp::CaptchaOffsetKnown(std::uint32_t maximum)
{
    // Ignores an answer that no request is waiting for, so a chosen offset is not drawn again by a
    // repeated one.
    if (!(mRequestPosted & POSTED_CAPTCHA))
        return;
    // Without captchas there is no offset to pick.
    const std::uint32_t offset =
        maximum > 0 ? static_cast<std::uint32_t>(RANDOMTABLE->Next() * 100000.0) % maximum : 0;
    // The remainder keeps the offset below the maximum: if Next() gives 0.25 and the maximum is
    // 300, then 25000 % 300 = 100. The test for 0 also avoids a division by zero.
    mGame.SetCaptchaOffset(offset, maximum);
    cGameProcess::WriteLog("ServerNum(=%d)::ChannelNum(=%d)is the result of Captcha Image Offset Max(=%d), "
                           "Offset(=%d).",
                           mGame.GetServerNo(), mGame.GetChannelNo(), maximum, offset);
    // The last condition of the start: the next StartupPass that finds this bit, with the echo
    // already in, returns true.
    mRunStage |= RUN_CAPTCHA;
    mRequestPosted &= ~POSTED_CAPTCHA;
}

void cGameStartUp::ThemeScheduleKnown(const sThemeCreateRecord& record)
{
    const TIMESTAMP_STRUCT& last = record.lastDate;
    const TIMESTAMP_STRUCT& valid = record.validThru;
    cGameProcess::WriteLog("ThemeIdx(=%d)::FixTime(=%02d)::VarTime(=%02d)::MaxRoom(=%d):Result(=%d) - "
                           "LastDate(%04d-%02d-%02d %02d) - ValidThru(%04d-%02d-%02d %02d).",
                           record.themeIdx, record.fixTime, record.varTime, record.maxRoom, record.result, last.year,
                           last.month, last.day, last.hour, valid.year, valid.month, valid.day, valid.hour);
    // Converted to seconds so that it can be compared with the schedule held and with the current
    // time.
    const std::time_t validThru = OdbcTimestampToTime(static_cast<std::uint16_t>(valid.year), valid.month, valid.day,
                                                      valid.hour, valid.minute, valid.second);
    // A theme index outside the known channels has no schedule to update; the step still completes
    // below.
    if (ThemeSchedule* schedule = GetThemeSchedule(static_cast<std::uint16_t>(record.themeIdx)))
    {
        // Only a later end replaces the schedule held, and then all themes are closed. With an
        // equal or earlier end the held schedule stays and the theme manager is given the time it
        // has left.
        if (validThru > schedule->validThru)
        {
            *schedule = {static_cast<std::uint16_t>(record.themeIdx), static_cast<std::uint8_t>(record.fixTime),
                         static_cast<std::uint8_t>(record.varTime), record.maxRoom, last, validThru};
            THEMEMANAGER->CloseAllThemes();
        }
        else
        {
            const std::time_t now = std::time(nullptr);
            // Remaining time in milliseconds: an end 90 seconds ahead gives 90000, one already
            // reached gives 0. The comparison comes first because a negative difference would turn
            // into a huge unsigned value.
            THEMEMANAGER->SetSchedule(schedule->validThru > now
                                          ? static_cast<std::uint64_t>(schedule->validThru - now) * 1000
                                          : 0);
        }
    }
    mStartStage |= START_THEMES;
    mRequestPosted &= ~POSTED_THEMES;
}

ThemeSchedule* cGameStartUp::GetThemeSchedule(std::uint32_t channelNo)
{
    // Range check for all users of the table. The pointer leads into mThemeSchedules itself, so
    // writing through it changes the stored schedule, and callers must test for nullptr.
    const std::size_t index = ThemeChannelIndex(channelNo);
    return index < THEME_CHANNEL_COUNT ? &mThemeSchedules[index] : nullptr;
}

void cGameStartUp::GuildsVerified(const sVerifyGuildRecord& record, const PerIoContext& context)
{
    // Takes the first answer to the guild check only; a repeat would start the load a second time.
    if (!(mTableRequested & GUILD_BIT))
        return;
    mTableRequested &= ~GUILD_BIT;
    if (context.requestResult != 0 || record.result != 0 || !GUILDMANAGER)
    {
        cGameProcess::WriteLog("Error - %s - Count(=%d), Return Value(=%d).", SQLCodeName(context.iParam),
                               record.rows, record.result);
        mTableLoaded |= GUILD_BIT;
        return;
    }
    // Each guild index is asked for; the step is done once every answer is in and every guild expected is held.
    if (GUILDMANAGER->StartLoad(record.expected, record.rows))
        GuildRowCounted();
}

void cGameStartUp::GuildRowCounted()
{
    // Returns quietly while answers are still outstanding, so it can be called after each one.
    if (!GUILDMANAGER || !GUILDMANAGER->LoadComplete())
        return;
    // All answers being in does not mean that all guilds were loaded. If fewer are held than
    // expected, the bit is left clear, and with it mTableLoaded stays short of the full mask
    // StartupPass waits for.
    if (GUILDMANAGER->LoadDone())
        mTableLoaded |= GUILD_BIT;
    else
    {
        cGameProcess::WriteLog("Error - SQL_GAME_PROCESS_GUILD_SELECT - %zu guilds loaded, %u expected.",
                               GUILDMANAGER->GuildCount(), GUILDMANAGER->ExpectedCount());
        mTableLoaded &= ~GUILD_BIT;
    }
}

// Finishes two steps that end in the same way, the event check and the drop limits. The request
// code in the context tells them apart, and drops is null for the events.
void cGameStartUp::StartListLoaded(const PerIoContext& context, const sDropLimitSelectRecord* drops)
{
    const bool events = context.iParam == SQL_GAME_PROCESS_VERIFY_GM_EVENT;
    const std::uint32_t bit = events ? GM_EVENT_BIT : DROP_LIMIT_BIT;
    if (!(mTableRequested & bit))
        return;
    if (context.requestResult != 0)
    {
        cGameProcess::WriteLog("%s - fail [requestResult:%d]", SQLCodeName(context.iParam), context.requestResult);
        return; // the step stays pending
    }
    // The events are read by the server link straight from the result's context, whereas the drop
    // limits arrive as a finished record.
    if (events)
        mGame.Link().LoadTimedEvents(context);
    if (cDrop* drop = DROP; drop && drops)
        drop->InsertDropWindows(*drops);
    // Reached only after a successful request: the step changes from requested to loaded, and a
    // further answer is stopped by the guard at the top.
    mTableRequested &= ~bit;
    mTableLoaded |= bit;
}

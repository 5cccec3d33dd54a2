// The database-result dispatcher: every result of both pools is applied here on the game thread (the inbox hands
// it over in the member's posting order), runs its code's case and goes back to the pool it came from.
#include "GameSrv/core/GameSQLDispatch.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/GameSrvSettings.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/db/SQLCodes.h"
#include "common/db/SQLRequestPool.h"

namespace
{
// Milliseconds the game thread sleeps between logging an exception in ApplyResult and throwing it
// on. No other result is applied during that time.
constexpr std::uint32_t RETHROW_PAUSE_MS = 100;

// An inclusive span of result codes. Both ends belong to it, so a single code is written with the
// same value twice, as in {0x1009, 0x1009}.
struct CodeRange
{
    std::uint32_t first;
    std::uint32_t last;
};
// Start-up, shutdown and schedule results, and those whose record names the character or carries only log data.
constexpr CodeRange SERVER_LEVEL[] = {
    {0x1001, 0x1002}, {0x1009, 0x1009}, {0x2001, 0x2004}, {0x2010, 0x2010}, {0x2012, 0x2012}, {0x2015, 0x202B},
    {0x2035, 0x2036}, {0x203A, 0x203A}, {0x206B, 0x206B}, {0x2074, 0x2075}, {0x2083, 0x2083}, {0x2087, 0x2087},
    {0x208A, 0x208A}, {0x2090, 0x2090}, {0x20B5, 0x20B7}, {0x20BA, 0x20BC}, {0x20C3, 0x20C3}, {0x20C5, 0x20C5},
    {0x20D0, 0x20D0}, {0x20DB, 0x20DD}, {0x20DF, 0x20DF}, {0x20E1, 0x20E3}, {0x20EE, 0x20EE}, {0x20F2, 0x20F3},
};

// Names the session word that holds an entry's bit. TakeInFlightBit treats every value other than
// COMMON_DB as gameInDb, so a third word would need its own branch there.
enum eSessionWord : std::uint8_t
{
    COMMON_DB,
    GAME_IN_DB,
};

// Ties one result code to the bit that its request sets in the session. The lookup stops at the
// first entry with a matching code, so each code should appear once.
struct InFlight
{
    std::uint32_t code;
    eSessionWord word;
    // Several codes may share a mask, as the five ITEM_AGENT selects do. The first result of such
    // a group clears the bit for all of them, so a second one from the same group is dropped
    // unless the bit has been set again in between.
    std::uint32_t mask;
};
// The requests that their results find marked in the session.
constexpr InFlight IN_FLIGHT[] = {
    {SQL_GAME_PROCESS_MEMBER_CHECK, COMMON_DB, COMMONDB_MEMBER_CHECK},
    {SQL_GAME_PROCESS_CHARACTER_LIST, COMMON_DB, COMMONDB_CHARACTER_LIST},
    {SQL_GAME_PROCESS_CHARACTER_NAME, COMMON_DB, COMMONDB_CHARACTER_NAME},
    {SQL_GAME_PROCESS_CHARACTER_INSERT, COMMON_DB, COMMONDB_CHARACTER_INSERT},
    {SQL_GAME_PROCESS_CHARACTER_COMBINE_RENAME, COMMON_DB, COMMONDB_CHARACTER_INSERT},
    {SQL_GAME_PROCESS_CHARACTER_DELETE_WAIT, COMMON_DB, COMMONDB_CHARACTER_DELETE},
    {SQL_GAME_PROCESS_CHARACTER_DELETE_CANCEL, COMMON_DB, COMMONDB_CHARACTER_DELETE},
    {SQL_GAME_PROCESS_CHARACTER_SELECT, COMMON_DB, COMMONDB_CHARACTER_SELECT},
    {SQL_GAME_PROCESS_CHARACTER_ACTIVE_WEAPON, COMMON_DB, COMMONDB_ACTIVE_WEAPON},
    {SQL_GAME_PROCESS_CHARACTER_LOGIN, COMMON_DB, COMMONDB_CHARACTER_LOGIN},
    {SQL_GAME_PROCESS_FRIEND_INSERT, COMMON_DB, COMMONDB_FRIEND_INSERT},
    {SQL_GAME_PROCESS_FRIEND_UPDATE, COMMON_DB, COMMONDB_FRIEND_UPDATE},
    {SQL_GAME_PROCESS_FRIEND_DELETE, COMMON_DB, COMMONDB_FRIEND_DELETE},
    {SQL_GAME_PROCESS_GAME_TO_GAME, COMMON_DB, COMMONDB_GAME_TO_GAME},
    {SQL_GAME_PROCESS_MEMBER_LOGOUT, COMMON_DB, COMMONDB_MEMBER_LOGOUT},
    {SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_OWNER, COMMON_DB, COMMONDB_ITEM_AGENT},
    {SQL_GAME_PROCESS_ITEM_AGENT_SELECT, COMMON_DB, COMMONDB_ITEM_AGENT},
    {SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_NAME, COMMON_DB, COMMONDB_ITEM_AGENT},
    {SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_TYPE, COMMON_DB, COMMONDB_ITEM_AGENT},
    {SQL_GAME_PROCESS_ITEM_AGENT_SELECT_BY_ALL, COMMON_DB, COMMONDB_ITEM_AGENT},
    {SQL_GAME_PROCESS_MEMBER_OUT, COMMON_DB, COMMONDB_MEMBER_OUT},
    {SQL_GAME_PROCESS_CHARACTER_GM_NAME, COMMON_DB, COMMONDB_GM_NAME},
    {SQL_GAME_PROCESS_THEME_USER_CHECK, COMMON_DB, COMMONDB_THEME_USER_CHECK},
    {SQL_GAME_PROCESS_THEME_USER_DELETE, COMMON_DB, COMMONDB_THEME_USER_DELETE},
    {SQL_GAME_PROCESS_TRIAL_CAPTCHA_SELECT, COMMON_DB, COMMONDB_TRIAL},
    {SQL_GAME_PROCESS_MEMBER_TRIAL_CHECK, COMMON_DB, COMMONDB_TRIAL},
    {SQL_GAME_PROCESS_MEMBER_TRIAL_UPDATE, COMMON_DB, COMMONDB_TRIAL},
    {SQL_GAME_PROCESS_MEMBER_TRIAL_REJECT_UPDATE, COMMON_DB, COMMONDB_TRIAL},
    {SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET, COMMON_DB, COMMONDB_GM_THEME_RESET},
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT, COMMON_DB, COMMONDB_ITEM_PWD},
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE, COMMON_DB, COMMONDB_ITEM_PWD},
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE, COMMON_DB, COMMONDB_ITEM_PWD},
    {SQL_GAME_PROCESS_INVENTORY_SELECT, GAME_IN_DB, 1u << 0},
    {SQL_GAME_PROCESS_INVENTORY_COOLTIME_SELECT, GAME_IN_DB, 1u << 1},
    {SQL_GAME_PROCESS_ITEM_BILL_SELECT, GAME_IN_DB, 1u << 2},
    {SQL_GAME_PROCESS_SKILL_SELECT, GAME_IN_DB, 1u << 3},
    {SQL_GAME_PROCESS_INFLUENCE_SELECT, GAME_IN_DB, 1u << 4},
    {SQL_GAME_PROCESS_SHORTCUT_SELECT, GAME_IN_DB, 1u << 5},
    {SQL_GAME_PROCESS_QUEST_SELECT, GAME_IN_DB, 1u << 6},
    {SQL_GAME_PROCESS_QUEST_ENDLISTSELECT, GAME_IN_DB, 1u << 7},
    {SQL_GAME_PROCESS_QUEST_VALIDLISTSELECT, GAME_IN_DB, 1u << 8},
    {SQL_GAME_PROCESS_TITLE_SELECT, GAME_IN_DB, 1u << 9},
    {SQL_GAME_PROCESS_MAKESKILL_SELECT, GAME_IN_DB, 1u << 10},
    {SQL_GAME_PROCESS_FORTUNE_SELECT, GAME_IN_DB, 1u << 11},
    {SQL_GAME_PROCESS_THEME_USER_SELECT, GAME_IN_DB, 1u << 12},
    {SQL_GAME_PROCESS_MEMBER_TRIAL_SELECT, GAME_IN_DB, 1u << 13},
    {SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION, GAME_IN_DB, 1u << 14},
    {SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN, GAME_IN_DB, 1u << 15},
};

// Tests and clears a bit in one step, so that one request lets one result through. With the word
// at 6 and the mask at 2, the first call stores 4 and returns true; a second call finds the bit
// clear, leaves the word alone and returns false. It is a template because it serves both commonDb
// and gameInDb.
template <class Bits>
bool TakeBit(Bits& bits, std::uint32_t mask)
{
    const std::uint32_t word = Word(bits);
    if (!(word & mask))
        return false;
    SetWord(bits, word & ~mask);
    return true;
}
} // namespace

bool IsServerLevelResult(std::uint32_t code)
{
    // Linear search with both ends included: 0x2020 lies in {0x2015, 0x202B} and gives true, while
    // 0x2014 falls between two entries and gives false. The order of the table does not matter.
    for (const CodeRange& range : SERVER_LEVEL)
    {
        if (code >= range.first && code <= range.last)
            return true;
    }
    return false;
}

bool TakeInFlightBit(clientInfo& session, std::uint32_t code)
{
    for (const InFlight& entry : IN_FLIGHT)
    {
        // The code picks the word as well as the mask, because the same mask value means different
        // requests in commonDb and gameInDb.
        if (entry.code == code)
            return entry.word == COMMON_DB ? TakeBit(session.commonDb, entry.mask)
                                           : TakeBit(session.gameInDb, entry.mask);
    }
    // A code missing from the table has nothing to check against, so its result is let through
    // each time it arrives.
    return true;
}

// Calls the body and turns three thrown types into a log line and a closed connection. C++ matches
// these handlers without numeric conversion, so a thrown int, for example, is not caught here. It
// leaves with the connection still open and reaches the handlers in ApplyResult.
bool RunPlayerResult(cGameProcess& game, PerSocketContext* connection, const char* codeName,
                     std::uint32_t characterIdx, const std::function<void()>& body)
{
    try
    {
        body();
        return true;
    }
    catch (unsigned long error)
    {
        cGameProcess::WriteLog("ERROR(%lu) - %s - CHARACTER_IDX(%u)", error, codeName, characterIdx);
    }
    catch (const TB_INVENTORY* inventory)
    {
        // The record is only read for its index, and a null pointer is logged as index 0.
        cGameProcess::WriteLog("WARNING - %s - CHARACTER_IDX(%u) - INVENTORY_IDX(%d)", codeName, characterIdx,
                               inventory ? inventory->idx : 0);
    }
    catch (long value)
    {
        cGameProcess::WriteLog("RETVALUE(%ld) - %s - CHARACTER_IDX(%u)", value, codeName, characterIdx);
    }
    // Reached only after one of the handlers above, since a body that finishes has already
    // returned true. Closing here keeps one close for all three kinds of error.
    game.CloseSocket(connection);
    return false;
}

// Takes one finished context through its whole path: choose the server or the connection side, run
// the case, then hand the context back according to its code. The code is copied first, so the log
// lines and the choice of pool do not depend on what a case does to the context.
void cGameProcess::ApplyResult(PerSocketContext* connection, PerIoContext* context)
{
    AssertGameThread();
    const std::uint32_t code = context->iParam;
    try
    {
        // The server-level test comes first, so such a code never reaches the connection checks,
        // even if it also counts as a member or game code. A code that fits none of the three
        // tests runs no case and goes straight on to the release.
        if (IsServerLevelResult(code))
            ServerResult(*context);
        else if (IsMemberCode(code) || IsGameCode(code))
            ConnectionResult(connection, *context);
    }
    catch (const char* text)
    {
        WriteLog("Caught 'switch ( PerIoContext::iParam(=%d) )' exception type: '%s'. Throwing "
                 "'cGameProcess::CallbackComplete' exception",
                 code, text);
        std::this_thread::sleep_for(std::chrono::milliseconds(RETHROW_PAUSE_MS));
        // Rethrows the same exception object, so the caller sees the original type and text. The
        // release below is not reached on this path.
        throw;
    }
    catch (...)
    {
        WriteLog("In 'switch ( PerIoContext::iParam(=%d) )'. Throwing 'cGameProcess::CallbackComplete' exception.",
                 code);
        std::this_thread::sleep_for(std::chrono::milliseconds(RETHROW_PAUSE_MS));
        throw;
    }
    // The request result has to be read before the release, because afterwards the context belongs
    // to its pool again.
    if (OPTIONS.verbose && context->requestResult != 0)
    {
        std::printf("GAMEPROCESS::CALLBACK COMPLETE::iParam(=%d):RequestResult(=%d).\n", code, context->requestResult);
    }
    // The code alone decides the owner, so a context must still carry the code range of the pool
    // that issued it. Internal contexts come from the I/O pool instead. When no branch fits, or
    // the matching pool is null, only the warning is written.
    if (IsMemberCode(code) && mMemberPool)
        mMemberPool->Release(context);
    else if (IsGameCode(code) && mGamePool)
        mGamePool->Release(context);
    else if (code == SQL_GAME_PROCESS_INTERNAL)
        mIoContextPool->ReleaseIoContext(context);
    else
        WriteLog("WARNING - cGameProcess::CallbackComplete:iParam(=0x%04dxh)", code);
}

// Applies a result that belongs to one client, after two filters: the socket must still be the one
// the request was made for, and the in-flight bit must be set. The order matters, because taking
// the bit first could clear a bit of the next client that uses the same record.
void cGameProcess::ConnectionResult(PerSocketContext* connection, PerIoContext& context)
{
    AssertGameThread();
    // A connection that has gone, or whose record now serves another client, has another identity. A record
    // changes hands only under the game lock, which the game thread holds while it applies results, so the check
    // holds for the whole result.
    if (!connection || connection->socket != context.socket)
        return;
    clientInfo& session = Session(connection);
    // A result whose bit is clear is late or repeated and dropped. The cases not built yet only clear their bit.
    if (!TakeInFlightBit(session, context.iParam))
        return;
    // The handler groups are asked in turn, and the first that returns true ends the work. The
    // switch below therefore sees only codes that both have turned down.
    if (MemberResult(connection, session, context) || CharacterResult(connection, session, context))
        return;
    switch (context.iParam)
    {
    case SQL_GAME_PROCESS_CHARACTER_LOGIN: WhisperTargetChecked(connection, context); break;
    case SQL_GAME_PROCESS_FRIEND_INSERT:
    case SQL_GAME_PROCESS_FRIEND_UPDATE:
    case SQL_GAME_PROCESS_FRIEND_DELETE: FriendChanged(connection, context); break;
    case SQL_GAME_PROCESS_CHARACTER_ITEMPWD_INSERT:
    case SQL_GAME_PROCESS_CHARACTER_ITEMPWD_UPDATE:
    // This code has no entry in IN_FLIGHT, so unlike the other ITEMPWD results it is not filtered
    // by a session bit.
    case SQL_GAME_PROCESS_CHARACTER_ITEMPWD_CHECK:
    case SQL_GAME_PROCESS_CHARACTER_ITEMPWD_USE:
    case SQL_GAME_PROCESS_CHARACTER_ITEMPWD_OPTION: ItemPwdResult(connection, session, context); break;
    case SQL_GAME_PROCESS_CHARACTER_GAMESHOP_LOGIN: GameShopLoggedIn(connection, session, context); break;
    default: break;
    }
}

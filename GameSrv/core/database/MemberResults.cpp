// The member database's answers for one connection: the member check that admits it, the member-out that ends a
// refused one, the logout at the end of a session and the move to another world server.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/protocol/UserProtocol.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/db/MemberRecords.h"
#include "GameSrv/db/SQLCodes.h"

namespace
{
constexpr std::uint64_t LOGIN_UPDATE_MS = 90000;
constexpr std::uint8_t EVENT_MEMBER = 0;
constexpr std::uint8_t VALUE_NONE = 0xFF; // -1

// The error of a member check: -1 failed request, the procedure's refusal, -2 no member, 3 already connected here.
std::int32_t MemberCheckError(cGameProcess& game, PerSocketContext* connection, const sMemberCheckRecord& record,
                              const PerIoContext& context)
{
    // The call's result comes first, because the record holds no usable answer when the request
    // failed.
    if (context.requestResult != 0)
        return -1;
    if (record.result != 0)
        return record.result;
    if (record.memberIdx == 0)
        return -2;
    // This test must stay last: it takes the key for the connection, which only a member who
    // passed the other tests may hold.
    if (!game.SocketContextPool().RegisterKey(connection, static_cast<std::uint32_t>(record.memberIdx)))
        return 3;
    return 0;
}
} // namespace

void cGameProcess::MemberChecked(PerSocketContext* connection, clientInfo& session, const sMemberCheckRecord& record,
                                 const PerIoContext& context)
{
    const std::int32_t error = MemberCheckError(*this, connection, record, context);
    if (error != 0)
    {
        // The client learns nothing; the member-out's answer closes the connection. The operator learns why.
        WriteLog("cGameProcess::MemberChecked LOGIN_IDX(=%d) MEMBER_IDX(=%d) refused (=%d)", record.loginIdx,
                 record.memberIdx, error);
        // The error travels in the record's result field, from where MemberOut logs it. The
        // connection stays open until that answer comes.
        const sMemberLogoutRecord out{record.loginIdx, record.memberIdx, error};
        PostRequest<SQL_GAME_PROCESS_MEMBER_OUT>(connection, out, COMMONDB_MEMBER_OUT);
        return;
    }
    session.complete.member = 1;
    Sessions().Admit(connection);
    // The next login update falls due 90 seconds from now: with Now() at 1000000 the tick is
    // 1090000.
    session.loginUpdateTick = Now() + LOGIN_UPDATE_MS;
    session.memberIdx = static_cast<std::uint32_t>(record.memberIdx);
    session.loginIdx = static_cast<std::uint32_t>(record.loginIdx);
    session.lastChannel = record.lastChannel;
    session.characterIdx = static_cast<std::uint32_t>(record.characterIdx);
    session.slevel = static_cast<std::uint8_t>(record.slevel);
    session.pc = static_cast<std::uint32_t>(record.pc);
    const bool themed = mServerType == _E_ST_ID_THEME_ || mServerType == _E_ST_ID_WAVE_;
    // No login is handed to a theme server: every arrival there is a move, whose room the theme user check finds.
    if (record.moveFlag != 0 || themed)
    {
        // The marks depend on the server type. A PvP or tutorial server sets mapChange and a field
        // server mapChange2. Any other type reached here sets mapChange and asks for the theme
        // user check, but only for a character index above 0.
        if (mServerType == _E_ST_ID_PVP_ || mServerType == _E_ST_ID_TUTORIAL_)
            session.request.mapChange = 1;
        else if (mServerType == _E_ST_ID_FIELD_)
            session.request.mapChange2 = 1;
        else if (record.characterIdx > 0)
        {
            session.request.mapChange = 1;
            sThemeUserCheckRecord check{};
            check.channelNo = static_cast<std::int16_t>(mInstanceChannel);
            check.characterIdx = record.characterIdx;
            PostRequest<SQL_GAME_PROCESS_THEME_USER_CHECK>(connection, check, COMMONDB_THEME_USER_CHECK);
        }
    }
    // A themed server leaves this mark alone. Elsewhere it is set when the record names a
    // character: index 0 gives false, index 52 gives true.
    if (!themed)
        session.request.characterSelect = record.characterIdx > 0;
    // The result sent is 0 here, because MemberCheckError turns any other value into a refusal
    // above.
    Sessions().SendResult(connection, NM_USER, NM_USER_MEMBER_CHECK, static_cast<std::uint32_t>(record.result));
}

// The client is sent on only when the call ran, no other request is marked in gameInDb, the
// session carries the gameToGame mark and the procedure returned 0. Every other outcome is logged
// and closes the connection.
void cGameProcess::GameToGameDone(PerSocketContext* connection, clientInfo& session, const sGameToGameRecord& record,
                                  const PerIoContext& context)
{
    if (context.requestResult != 0)
    {
        WriteLog("Error - %s - CHARACTER_IDX(=%d)", SQLCodeName(SQL_GAME_PROCESS_GAME_TO_GAME), session.characterIdx);
        Sessions().CloseSocket(connection);
        return;
    }
    // The marks are read as one number, so a single test finds any game database request still
    // pending. Moving on then would leave its answer behind.
    if (Word(session.gameInDb) != 0)
    {
        WriteLog("CriticalError - %s = 0x%x 0x%x", SQLCodeName(SQL_GAME_PROCESS_GAME_TO_GAME), Word(session.gameInDb),
                 Word(session.complete));
        Sessions().CloseSocket(connection);
        return;
    }
    if (session.complete.gameToGame && record.result == 0)
    {
        // The key goes first: as long as this connection holds it, another member check for the
        // same member is refused here with error 3.
        Sessions().GiveKeyUp(connection);
        session.complete.member = 0;
        Sessions().SendServerMove(connection, static_cast<std::uint32_t>(record.address),
                                  static_cast<std::uint16_t>(record.port));
        return;
    }
    WriteLog("Error - %s LOGIN_IDX(=%d), CHARACTER_IDX(=%d), CHANNEL(=%d)", SQLCodeName(SQL_GAME_PROCESS_GAME_TO_GAME),
             record.loginIdx, record.characterIdx, record.channelNo);
    Sessions().CloseSocket(connection);
}

namespace
{
void MemberOut(const sMemberLogoutRecord& record, const GameResult& r)
{
    // A refused member check: also in the operational log, so that guessed or reused hand-overs are seen.
    const std::string address = Inetnum(r.connection->addr);
    // One format serves both logs, so the operational log and the server log tell the refusal in
    // the same words.
    static constexpr const char* kLine = "CriticalError - %s Exists LOGIN_IDX(=%d), MEMBER_IDX(=%d), ERROR(=%d)";
    const char* name = SQLCodeName(r.context.iParam);
    r.game.LogWriter().LogMemberEvent(EVENT_MEMBER, VALUE_NONE, static_cast<std::uint32_t>(record.memberIdx), address.c_str(),
                          kLine, name, record.loginIdx, record.memberIdx, record.result);
    cGameProcess::WriteLog(kLine, name, record.loginIdx, record.memberIdx, record.result);
    // Closing comes last, after the address and the member have been logged.
    r.game.Sessions().CloseSocket(r.connection);
}

// The member mark is cleared whatever the procedure returned; the result goes only into the log.
// The address string is a temporary that lives until the log call has returned, so its c_str()
// holds that long.
void MemberLoggedOut(const sMemberLogoutRecord& record, const GameResult& r)
{
    r.session->complete.member = 0;
    r.game.LogWriter().LogMemberEvent(EVENT_MEMBER, VALUE_NONE, static_cast<std::uint32_t>(record.memberIdx),
                          Inetnum(r.connection->addr).c_str(), "ErrorCode(=%d)", record.result);
}
} // namespace

// The COMMONDB_ mark given here must be the one the request was posted with, as
// COMMONDB_MEMBER_OUT is in MemberChecked. The two entries without a handler have no work of their
// own to do on the answer.
GAME_RESULTS(gMemberResults,
             MarkedRequest<SQL_GAME_PROCESS_MEMBER_CHECK, &cGameProcess::MemberChecked>(COMMONDB_MEMBER_CHECK),
             MarkedRequest<SQL_GAME_PROCESS_MEMBER_LOGOUT, MemberLoggedOut>(COMMONDB_MEMBER_LOGOUT),
             MarkedRequest<SQL_GAME_PROCESS_MEMBER_OUT, MemberOut>(COMMONDB_MEMBER_OUT),
             ConnectionRequest(SQL_GAME_PROCESS_LOGIN_UPDATE),
             MarkedRequest<SQL_GAME_PROCESS_GAME_TO_GAME, &cGameProcess::GameToGameDone>(COMMONDB_GAME_TO_GAME),
             ConnectionRequest(SQL_GAME_PROCESS_MEMBER_TWITTER));

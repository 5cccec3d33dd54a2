// A game master's commands on a named character: going to him, moving and summoning him, where he is, kicking,
// blocking and freezing him, resetting his theme entries, and his connection's state. A named character who is not on this server is changed
// by nothing here; the answer still names him.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/CheatCommon.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/CharacterValueRecords.h"
#include "GameSrv/player/GMFreeze.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/world/ObjectState.h"

namespace
{
constexpr std::uint32_t SECONDS_PER_MINUTE = 60;

std::uint32_t Code(eCheatTarget code)
{
    return static_cast<std::uint32_t>(code);
}

// NM_CHEAT 26 to a named character: name -> 24 or NM_PLAYER 9 u32 1, then 27 name reply 0, or 2 when not here
HandlerOutcome CheatGoTo(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    const cPlayer* target = CheatTargetByName(message.name);
    if (target != nullptr)
        CheatMoveTo(game, request, *request.player, target->GetMapIndex(), target->GetX(), target->GetY());
    SendCheatNameReply(game, request, NM_CHEAT_GOTO_DONE, Code(target ? eCheatTarget::Done : eCheatTarget::Refused),
                       message.name);
    return true;
}

// NM_CHEAT 28 a named character to a map point: name, u16 map, f32 x, f32 y -> 24 about him or NM_PLAYER 9 u32 1,
// then 29 name reply 0, or 2 when not here
HandlerOutcome CheatPlaceOther(cGameProcess& game, const ClientRequest& request, const MsgCheatPlaceReq& message)
{
    cPlayer* target = CheatTargetByName(message.name);
    if (target != nullptr)
        CheatMoveTo(game, request, *target, message.map, message.x, message.y);
    SendCheatNameReply(game, request, NM_CHEAT_PLACE_DONE, Code(target ? eCheatTarget::Done : eCheatTarget::Refused),
                       message.name);
    return true;
}

// NM_CHEAT 30 a named character brought to the game master: name -> 24 about him, 31 name reply 0; 1 not here, 2
// neither standing nor walking, 4 on another map
HandlerOutcome CheatSummon(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    cPlayer* target = CheatTargetByName(message.name);
    const cPlayer& master = *request.player;
    eCheatTarget code = eCheatTarget::Done;
    if (target == nullptr)
        code = eCheatTarget::Absent;
    else if (target->GetMapIndex() != master.GetMapIndex())
        code = eCheatTarget::OtherMap;
    else if (const std::uint8_t state = target->States().GetState();
             state != eOBJECT_STATE_IDLE && state != eOBJECT_STATE_MOVE)
        code = eCheatTarget::Refused;
    else
        CheatPlace(*target, master.GetX(), master.GetY());
    SendCheatNameReply(game, request, NM_CHEAT_SUMMON_DONE, Code(code), message.name);
    return true;
}

// NM_CHEAT 32 where a character is: name -> 33 when here, else the channel query's 34
HandlerOutcome CheatWhere(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    if (const cPlayer* target = CheatTargetByName(message.name))
    {
        const MsgCheatWhereHere here{{NM_CHEAT, NM_CHEAT_WHERE_HERE}, 0, target->GetMapIndex(), target->GetX(),
                                     target->GetY()};
        game.Sessions().SendData(request.client.memberIdx, &here, sizeof(here));
        return true;
    }
    sCharacterChannelRecord record{};
    std::memcpy(record.name, CheatName16(message.name).units, sizeof(record.name));
    game.Post<SQL_GAME_PROCESS_CHARACTER_CHANNEL>(request.connection, record);
    return true;
}

// NM_CHEAT 13 kick: name -> the database finds him; 15 u32 1 when not posted
HandlerOutcome CheatKick(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    sCharacterGmKickRecord record{};
    std::memcpy(record.name, CheatName16(message.name).units, sizeof(record.name));
    record.state = -1;
    if (!game.Post<SQL_GAME_PROCESS_CHARACTER_GM_KICK_SELECT>(request.connection, record))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

// A block of `seconds` (0 lifts it) posted for the named character; false when it did not go.
bool PostBlock(cGameProcess& game, const ClientRequest& request, const char16_t (&name)[CHARACTER_NAME_UNITS],
               std::uint32_t seconds)
{
    sCharacterBlockInsertRecord record{};
    std::memcpy(record.name, CheatName16(name).units, sizeof(record.name));
    record.gmIdx = static_cast<std::int32_t>(request.client.characterIdx);
    record.seconds = static_cast<std::int32_t>(seconds);
    record.state = -1;
    return game.Post<SQL_GAME_PROCESS_CHARACTER_BLOCK_INSERT>(request.connection, record);
}

// NM_CHEAT 35 block: name, u32 minutes -> 36, and 37 to him, from the answer; 36 u32 1 when not posted. Minutes
// that would pass the database's signed seconds are refused.
HandlerOutcome CheatBlock(cGameProcess& game, const ClientRequest& request, const MsgCheatNameValueReq& message)
{
    const std::uint64_t seconds = std::uint64_t{message.value} * SECONDS_PER_MINUTE;
    if (seconds > INT32_MAX || !PostBlock(game, request, message.name, static_cast<std::uint32_t>(seconds)))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

// NM_CHEAT 38 lift a block: name -> 40, and 41 to him, from the answer; 40 u32 1 when not posted
HandlerOutcome CheatRelease(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    if (!PostBlock(game, request, message.name, 0))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

// NM_CHEAT 42 block log: name -> 43 rows or 44 u32 code from the answer; 44 u32 1 when not posted
HandlerOutcome CheatBlockLog(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    sCharacterBlockLogRecord record{};
    std::memcpy(record.name, CheatName16(message.name).units, sizeof(record.name));
    if (!game.Post<SQL_GAME_PROCESS_CHARACTER_BLOCK_SELECT_LOG>(request.connection, record))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

// NM_CHEAT 53 freeze: name, u32 milliseconds -> 54 to him and 56 around him when frozen; 55 name reply 0
HandlerOutcome CheatFreeze(cGameProcess& game, const ClientRequest& request, const MsgCheatNameValueReq& message)
{
    if (cPlayer* target = CheatTargetByName(message.name))
        cGMFreeze(*target).Freeze(message.value);
    SendCheatNameReply(game, request, NM_CHEAT_FREEZE_DONE, 0, message.name);
    return true;
}

// NM_CHEAT 57 release a frozen character: name -> 58 to him and 60 around him; 59 name reply 0, or 2 when he is
// not here or not frozen
HandlerOutcome CheatUnfreeze(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    cPlayer* target = CheatTargetByName(message.name);
    const bool released = target != nullptr && cGMFreeze(*target).Release();
    SendCheatNameReply(game, request, NM_CHEAT_UNFREEZE_DONE,
                       Code(released ? eCheatTarget::Done : eCheatTarget::Refused), message.name);
    return true;
}

// NM_CHEAT 88 a named character's state and session: name -> 89 MsgCheatInspect, or 89 u32 1 not here, 2 no
// connection
HandlerOutcome CheatInspect(cGameProcess& game, const ClientRequest& request, const MsgCheatNameReq& message)
{
    cPlayer* target = CheatTargetByName(message.name);
    if (target == nullptr)
        return Refuse(eCheatRefusal::Refused);
    PerSocketContext* connection = game.FindConnection(target->GetConnectionKey());
    if (connection == nullptr)
        return Refuse(eCheatRefusal::NoTarget);
    const clientInfo& session = game.Sessions().Session(connection);
    const cPlayerStates& states = target->States();
    const MsgCheatInspect reply{{NM_CHEAT, NM_CHEAT_INSPECT_DONE},
                                0,
                                states.GetState(),
                                states.GetStopState(),
                                states.GetRequestRejection(),
                                static_cast<std::uint8_t>(target->Influences().IsInfluenceSaving() ? 1 : 0),
                                target->InventoryRequests(),
                                Word(session.commonDb),
                                Word(session.gameInDb),
                                session.statusPending,
                                Word(session.requestDb1),
                                Word(session.requestDb2),
                                Word(session.requestDb3),
                                Word(session.request),
                                Word(session.complete)};
    game.Sessions().SendData(request.client.memberIdx, &reply, sizeof(reply));
    return true;
}

// NM_CHEAT 92 a character's theme entries reset: u32 character, u16, u8 -> 93 from the answer; 93 u32 6 while an
// earlier reset is in flight, 1 when not posted
HandlerOutcome CheatThemeReset(cGameProcess& game, const ClientRequest& request, const MsgCheatThemeResetReq& message)
{
    if (request.client.commonDb.gmThemeReset)
        return Refuse(eCheatRefusal::ThemeResetPending);
    sCharacterGMThemeResetRecord record{};
    record.gmIdx = static_cast<std::int32_t>(request.client.characterIdx);
    record.characterIdx = static_cast<std::int32_t>(message.characterIdx);
    record.themeHigh = static_cast<std::int16_t>(message.themeHigh);
    record.themeLow = static_cast<std::int8_t>(message.themeLow);
    if (!game.Post<SQL_GAME_PROCESS_CHARACTER_GM_THEMERESET>(request.connection, record, COMMONDB_GM_THEME_RESET))
        return Refuse(eCheatRefusal::Refused);
    return true;
}

constexpr HandlerRow CHEAT_TARGET_ROWS[] = {
    MakeRow<CheatKick>(NM_CHEAT, NM_CHEAT_KICK, 0, "NM_CHEAT 13 kick: name -> 14 to him, 15 name reply",
                       NM_CHEAT_KICK_DONE),
    MakeRow<CheatGoTo>(NM_CHEAT, NM_CHEAT_GOTO, 0, "NM_CHEAT 26 to a character: name -> 24, 27 name reply"),
    MakeRow<CheatPlaceOther>(NM_CHEAT, NM_CHEAT_PLACE, 0,
                             "NM_CHEAT 28 a character to a map point: name, u16 map, f32 x, y -> 24, 29 name reply"),
    MakeRow<CheatSummon>(NM_CHEAT, NM_CHEAT_SUMMON, 0, "NM_CHEAT 30 summon: name -> 24, 31 name reply"),
    MakeRow<CheatWhere>(NM_CHEAT, NM_CHEAT_WHERE, 0, "NM_CHEAT 32 where: name -> 33 here, 34 elsewhere"),
    MakeRow<CheatBlock>(NM_CHEAT, NM_CHEAT_BLOCK_REQ, 0, "NM_CHEAT 35 block: name, u32 minutes -> 36, 37 to him",
                        NM_CHEAT_BLOCK),
    MakeRow<CheatRelease>(NM_CHEAT, NM_CHEAT_RELEASE_REQ, 0, "NM_CHEAT 38 unblock: name -> 40, 41 to him",
                          NM_CHEAT_RELEASE),
    MakeRow<CheatBlockLog>(NM_CHEAT, NM_CHEAT_BLOCK_LOG_REQ, 0, "NM_CHEAT 42 block log: name -> 43 or 44",
                           NM_CHEAT_BLOCK_LOG_FAIL),
    MakeRow<CheatFreeze>(NM_CHEAT, NM_CHEAT_FREEZE, 0,
                         "NM_CHEAT 53 freeze: name, u32 ms -> 54 to him, 56 around him, 55 name reply"),
    MakeRow<CheatUnfreeze>(NM_CHEAT, NM_CHEAT_UNFREEZE, 0,
                           "NM_CHEAT 57 release: name -> 58 to him, 60 around him, 59 name reply"),
    MakeRow<CheatThemeReset>(NM_CHEAT, NM_CHEAT_THEME_RESET_REQ, 0,
                             "NM_CHEAT 92 theme reset: u32 character, u16, u8 -> 93 u32 code"),
    MakeRow<CheatInspect>(NM_CHEAT, NM_CHEAT_INSPECT, 0, "NM_CHEAT 88 inspect: name -> 89 MsgCheatInspect or code"),
};
} // namespace

bool AddCheatTargetHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(CHEAT_TARGET_ROWS, error);
}

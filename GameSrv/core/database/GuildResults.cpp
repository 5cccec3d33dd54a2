// The guild results: the start's guild rows with their members, skills and unions, the reload of one guild, the
// saves, and the answers to the membership requests.
#include <algorithm>
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/session/ClientInfo.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/IoContextPool.h"

namespace
{
const sGuildListSelectRecord& ListOf(const PerIoContext& context)
{
    return *reinterpret_cast<const sGuildListSelectRecord*>(context.buffer);
}

// The rows behind a list record: no more than its count says and its buffer holds.
template <class Row>
std::uint32_t RowsHeld(const PerIoContext& context, std::uint32_t maximum)
{
    const std::uint32_t first = sizeof(sGuildListSelectRecord);
    const std::uint32_t held = context.offset > first ? (context.offset - first) / sizeof(Row) : 0;
    return std::min({ListOf(context).count, held, maximum});
}

template <class Row>
const Row* RowsOf(const PerIoContext& context)
{
    return reinterpret_cast<const Row*>(context.buffer + sizeof(sGuildListSelectRecord));
}

void GuildRow(const GameResult& r)
{
    if (!GUILDMANAGER)
        return;
    const auto& record = *reinterpret_cast<const sGuildSelectRecord*>(r.context.buffer);
    if (r.context.requestResult != 0)
        cGameProcess::WriteLog("FAIL - SQL_GAME_PROCESS_GUILD_SELECT - GUILD_IDX(=%d), RESTORE(=%d)", record.guildIdx,
                               record.restore);
    GUILDMANAGER->GuildRowLoaded(record, r.context.requestResult == 0, static_cast<std::uint32_t>(r.game.GetClock()));
    if (record.restore == 0)
        r.game.StartUp().GuildRowCounted();
}

void GuildMembers(const GameResult& r)
{
    if (GUILDMANAGER && r.context.requestResult == 0)
        GUILDMANAGER->MembersLoaded(ListOf(r.context), RowsOf<sGuildUserInfo>(r.context),
                                    RowsHeld<sGuildUserInfo>(r.context, GUILD_USER_ROWS));
}

void GuildSkills(const GameResult& r)
{
    if (GUILDMANAGER && r.context.requestResult == 0)
        GUILDMANAGER->SkillsLoaded(ListOf(r.context), RowsOf<sGuildSkillRow>(r.context),
                                   RowsHeld<sGuildSkillRow>(r.context, GUILD_SKILL_ROWS));
}

void GuildUnions(const GameResult& r)
{
    if (GUILDMANAGER && r.context.requestResult == 0)
        GUILDMANAGER->UnionsLoaded(ListOf(r.context), RowsOf<std::uint32_t>(r.context),
                                   RowsHeld<std::uint32_t>(r.context, GUILD_UNION_ROWS));
}
template <class Record>
Record RecordOf(const GameResult& r)
{
    Record record{};
    std::memcpy(&record, r.context.buffer, sizeof(record));
    return record;
}

// The session bits of the membership requests (bit-fields, named here).
enum class Bit
{
    CREATE,
    USER_ADD,
    USER_OUT,
    USER_CUT,
    DELETE,
    POSITION,
};

bool TakeBit(RequestDb3Bits& bits, Bit bit)
{
    bool held = false;
    switch (bit)
    {
    case Bit::CREATE: held = bits.create, bits.create = 0; break;
    case Bit::USER_ADD: held = bits.userAdd, bits.userAdd = 0; break;
    case Bit::USER_OUT: held = bits.userOut, bits.userOut = 0; break;
    case Bit::USER_CUT: held = bits.userCut, bits.userCut = 0; break;
    case Bit::DELETE: held = bits.deleteGuild, bits.deleteGuild = 0; break;
    case Bit::POSITION: held = bits.givePosition, bits.givePosition = 0; break;
    }
    return held;
}

template <class Record>
std::uint32_t GuildOf(const Record& record)
{
    return static_cast<std::uint32_t>(record.guildIdx);
}
std::uint32_t GuildOf(const sGuildCreateRecord& record)
{
    return record.guild.guildIdx;
}

// A membership answer: dropped unless its session bit is set (which it clears); a failed call ends the connection
// with `line`; otherwise the manager applies it, and a change it cannot apply here ends the connection too, so
// that the next login reloads the guild.
template <class Record, class Apply>
void Answered(const GameResult& r, Bit bit, const char* line, Apply apply)
{
    if (!r.session || !TakeBit(r.session->requestDb3, bit) || !GUILDMANAGER)
        return;
    const auto record = RecordOf<Record>(r);
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (r.context.requestResult != 0)
    {
        cGameProcess::WriteLog(line, r.session->characterIdx, GuildOf(record));
        apply(nullptr, record, false);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    if (!apply(player, record, true))
        r.game.Sessions().CloseSocket(r.connection);
}

// The beginner answers' records carry the guild index elsewhere; their failure lines name the character.
void BeginnerFailed(const GameResult& r, const char* line)
{
    cGameProcess::WriteLog(line, r.context.requestResult, r.session->characterIdx);
    r.game.Sessions().SendResult(r.connection, NM_GUILD, NM_GUILD_BEGINNER_RESULT, GUILD_BEGINNER_REFUSED);
    r.game.Sessions().CloseSocket(r.connection);
}
} // namespace

std::vector<GameRequest> GuildRequestList()
{
    return {
        ServerRequest(SQL_GAME_PROCESS_GUILDUSER_SELECT, GuildMembers),
        ServerRequest(SQL_GAME_PROCESS_GUILD_SELECT, GuildRow),
        ConnectionRequest(SQL_GAME_PROCESS_GUILD_CREATE,
                          [](const GameResult& r) {
                              Answered<sGuildCreateRecord>(
                                  r, Bit::CREATE, "3 : SQL_GAME_PROCESS_GUILD_CREATE, heroIdx = %u guildIndex = %u",
                                  [](cPlayer* player, const sGuildCreateRecord& record, bool called) {
                                      if (called)
                                          return GUILDMANAGER->CreateResult(player, record);
                                      // The fee goes back before the connection closes.
                                      if (cPlayer* self = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(
                                                                              static_cast<std::uint32_t>(
                                                                                  record.characterIdx))
                                                                        : nullptr)
                                          self->Items().Restore({}, true);
                                      return false;
                                  });
                          }),
        ConnectionRequest(SQL_GAME_PROCESS_GUILD_DELETE,
                          [](const GameResult& r) {
                              Answered<sGuildDeleteRecord>(
                                  r, Bit::DELETE, "3: SQL_GAME_PROCESS_GUILD_DELETE, heroIdx = %u guildIndex = %u",
                                  [](cPlayer* player, const sGuildDeleteRecord& record, bool called) {
                                      return called && GUILDMANAGER->DeleteResult(player, record, false);
                                  });
                          }),
        // A save outside the end phase needs no answer; the end phase does not wait for them either.
        ServerRequest(SQL_GAME_PROCESS_GUILD_UPDATE),
        ConnectionRequest(SQL_GAME_PROCESS_GUILDUSER_ADD,
                          [](const GameResult& r) {
                              Answered<sGuildUserPositionRecord>(
                                  r, Bit::USER_ADD, "3: SQL_GAME_PROCESS_GUILDUSER_ADD, heroIdx = %u guildIndex = %u",
                                  [](cPlayer* player, const sGuildUserPositionRecord& record, bool called) {
                                      return called && GUILDMANAGER->UserAddResult(player, record);
                                  });
                          }),
        ConnectionRequest(SQL_GAME_PROCESS_GUILDUSER_OUT,
                          [](const GameResult& r) {
                              Answered<sGuildUserOutRecord>(
                                  r, Bit::USER_OUT, "3: SQL_GAME_PROCESS_GUILDUSER_OUT, heroIdx = %u guildIndex = %u",
                                  [](cPlayer* player, const sGuildUserOutRecord& record, bool called) {
                                      return called && GUILDMANAGER->UserOutResult(player, record);
                                  });
                          }),
        ConnectionRequest(SQL_GAME_PROCESS_GUILDUSER_CUT,
                          [](const GameResult& r) {
                              Answered<sGuildUserOutRecord>(
                                  r, Bit::USER_CUT, "3: SQL_GAME_PROCESS_GUILDUSER_CUT, otherIdx = %u guildIndex = %u",
                                  [](cPlayer* player, const sGuildUserOutRecord& record, bool called) {
                                      return called && GUILDMANAGER->UserCutResult(player, record);
                                  });
                          }),
        ConnectionRequest(SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION,
                          [](const GameResult& r) {
                              Answered<sGuildUserPositionRecord>(
                                  r, Bit::POSITION,
                                  "3: SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, heroIdx = %u guildIndex = %u",
                                  [](cPlayer* player, const sGuildUserPositionRecord& record, bool called) {
                                      return called && GUILDMANAGER->GivePositionResult(player, record);
                                  });
                          }),
        ServerRequest(SQL_GAME_PROCESS_GUILDSKILL_SELECT, GuildSkills),
        ServerRequest(SQL_GAME_PROCESS_GUILDUNION_SELECT, GuildUnions),
        ConnectionRequest(SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE,
                          [](const GameResult& r) {
                              if (!r.session || !TakeBit(r.session->requestDb3, Bit::CREATE) || !GUILDMANAGER)
                                  return;
                              if (r.context.requestResult != 0)
                                  return BeginnerFailed(
                                      r, "ERROR(%d) - SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE - CHARACTER_IDX(%u)");
                              cPlayer* player =
                                  OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
                              GUILDMANAGER->BeginnerCreateResult(player, RecordOf<sGuildCreateBeginnerRecord>(r));
                          }),
        ConnectionRequest(SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE,
                          [](const GameResult& r) {
                              Answered<sGuildDeleteRecord>(
                                  r, Bit::DELETE, "ERROR - SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE - CHARACTER_IDX(%u,%u)",
                                  [](cPlayer* player, const sGuildDeleteRecord& record, bool called) {
                                      return called && GUILDMANAGER->DeleteResult(player, record, true);
                                  });
                          }),
        ConnectionRequest(SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD,
                          [](const GameResult& r) {
                              if (!r.session || !TakeBit(r.session->requestDb3, Bit::USER_ADD) || !GUILDMANAGER)
                                  return;
                              if (r.context.requestResult != 0)
                                  return BeginnerFailed(
                                      r, "ERROR(%d) - SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD - CHARACTER_IDX(%u)");
                              cPlayer* player =
                                  OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
                              if (!GUILDMANAGER->BeginnerUserAddResult(player, RecordOf<sBeginnerGuildUserAddRecord>(r)))
                                  r.game.Sessions().CloseSocket(r.connection);
                          }),
    };
}

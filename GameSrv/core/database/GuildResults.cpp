// The guild results: the start's guild rows with their members, skills and unions, the reload of one guild, the
// saves, and the answers to the membership requests.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/session/GuildBits.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/db/GuildFeatureRecords.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/IoContextPool.h"

namespace
{
// The rows behind a list record: no more than its count says and its buffer holds.
template <class Row>
std::uint32_t RowsHeld(const sGuildListSelectRecord& record, const PerIoContext& context, std::uint32_t maximum)
{
    // Three limits apply and the smallest wins. With 4-byte rows, a count of 5 and an offset 14
    // bytes past the header, 14 / 4 gives 3 whole rows, so 3 is returned and the 2 stray bytes are
    // ignored. The comparison with `first` keeps the unsigned subtraction from wrapping to a huge
    // row count when the buffer holds no more than the header.
    const std::uint32_t first = sizeof(sGuildListSelectRecord);
    const std::uint32_t held = context.offset > first ? (context.offset - first) / sizeof(Row) : 0;
    return std::min({record.count, held, maximum});
}

template <class Row>
const Row* RowsOf(const PerIoContext& context)
{
    // The rows start directly behind the list header. The pointer leads into the context's own
    // buffer, which ApplyResult hands back to its pool once the handler has returned, so rows that
    // are to outlive the call must be copied. Read no further than RowsHeld allows.
    return reinterpret_cast<const Row*>(context.buffer + sizeof(sGuildListSelectRecord));
}

void GuildRow(const sGuildSelectRecord& record, const GameResult& r)
{
    if (!GUILDMANAGER)
        return;
    // A failed select is logged but still passed on, with false as its success flag, so the
    // manager learns of the failure too.
    if (r.context.requestResult != 0)
        cGameProcess::WriteLog("FAIL - SQL_GAME_PROCESS_GUILD_SELECT - GUILD_IDX(=%d), RESTORE(=%d)", record.guildIdx,
                               record.restore);
    GUILDMANAGER->GuildRowLoaded(record, r.context.requestResult == 0, static_cast<std::uint32_t>(r.game.GetClock()));
    // Only a row with restore 0 counts towards the start; a reload of one guild leaves the start's
    // count alone. The call comes after the manager has taken the row, and it is made for a failed
    // row as well.
    if (record.restore == 0)
        r.game.StartUp().GuildRowCounted();
}

void GuildMembers(const sGuildListSelectRecord& record, const GameResult& r)
{
    // A failed select is dropped without a log line, and the manager is not called. The row type
    // given to RowsOf and RowsHeld must be the same, as one sets the stride and the other the
    // limit.
    if (GUILDMANAGER && r.context.requestResult == 0)
        GUILDMANAGER->MembersLoaded(record, RowsOf<sGuildUserInfo>(r.context),
                                    RowsHeld<sGuildUserInfo>(record, r.context, GUILD_USER_ROWS));
}

void GuildSkills(const sGuildListSelectRecord& record, const GameResult& r)
{
    if (GUILDMANAGER && r.context.requestResult == 0)
        GUILDMANAGER->SkillsLoaded(record, RowsOf<sGuildSkillRow>(r.context),
                                   RowsHeld<sGuildSkillRow>(record, r.context, GUILD_SKILL_ROWS));
}

void GuildUnions(const sGuildListSelectRecord& record, const GameResult& r)
{
    // Union rows are bare 32-bit numbers rather than structures, so the row size is 4 bytes.
    if (GUILDMANAGER && r.context.requestResult == 0)
        GUILDMANAGER->UnionsLoaded(record, RowsOf<std::uint32_t>(r.context),
                                   RowsHeld<std::uint32_t>(record, r.context, GUILD_UNION_ROWS));
}
// Gives the failure log one way to read the guild's index from differing records; the cast makes
// it match the %u in the log lines.
template <class Record>
std::uint32_t GuildOf(const Record& record)
{
    return static_cast<std::uint32_t>(record.guildIdx);
}
// A creation record carries its index inside the nested guild record. For this type the plain
// overload is preferred to the template above, so Answered can call GuildOf without a special
// case.
std::uint32_t GuildOf(const sGuildCreateRecord& record)
{
    return record.guild.guildIdx;
}

// A membership answer: dropped unless its session bit is set (which it clears); a failed call ends the connection
// with `line` (a creation's fee back in the purse first); otherwise the manager applies it, and a change it cannot
// apply here ends the connection too, so that the next login reloads the guild.
template <class Record, bool (cGuildManager::*Apply)(cPlayer*, const Record&)>
void Answered(const Record& record, const GameResult& r, eGuildBit bit, const char* line)
{
    // The order of the tests matters: the session is checked before its bits are read, and the bit
    // is taken before the outcome is looked at. A failed answer therefore uses up its bit just as
    // a good one does, and a repeat of either is dropped here.
    if (!r.session || !TakeGuildBit(r.session->requestDb3, bit) || !GUILDMANAGER)
        return;
    // The player can be null while the session still exists. He is handed to Apply as he is, so
    // each manager method used with this template has to cope with a null player.
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    if (r.context.requestResult != 0)
    {
        // `line` is a format string that must take exactly two unsigned values, the character
        // first and the guild second.
        cGameProcess::WriteLog(line, r.session->characterIdx, GuildOf(record));
        // The type test is fixed for each instantiation, so the purse is touched only for
        // sGuildCreateRecord, and only while the player is still in the world.
        if (std::is_same_v<Record, sGuildCreateRecord> && player)
            player->Items().Restore({}, true);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    if (!(GUILDMANAGER->*Apply)(player, record))
        r.game.Sessions().CloseSocket(r.connection);
}

// The beginner answers whose failed call also answers 17/44 code 1 before the connection ends.
template <class Record, bool (cGuildManager::*Apply)(cPlayer*, const Record&)>
void BeginnerAnswered(const Record& record, const GameResult& r, eGuildBit bit, const char* line)
{
    // Same gate as in Answered: a missing session or a clear bit drops the answer, and the bit is
    // used up whether the call failed or not.
    if (!r.session || !TakeGuildBit(r.session->requestDb3, bit) || !GUILDMANAGER)
        return;
    if (r.context.requestResult != 0)
    {
        // The values differ from those Answered logs: the request's result comes first, for a %d,
        // then the character, for a %u. A line written for one template does not fit the other.
        cGameProcess::WriteLog(line, r.context.requestResult, r.session->characterIdx);
        // The refusal has to go out before the close, as nothing can be sent on the connection
        // afterwards.
        r.game.Sessions().SendResult(r.connection, NM_GUILD, NM_GUILD_BEGINNER_RESULT, GUILD_BEGINNER_REFUSED);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr;
    // An answer the manager cannot apply closes the connection without the 17/44 message, which is
    // sent only for a failed call.
    if (!(GUILDMANAGER->*Apply)(player, record))
        r.game.Sessions().CloseSocket(r.connection);
}

void GuildCreated(const sGuildCreateRecord& record, const GameResult& r)
{
    Answered<sGuildCreateRecord, &cGuildManager::CreateResult>(
        record, r, eGuildBit::CREATE, "3 : SQL_GAME_PROCESS_GUILD_CREATE, heroIdx = %u guildIndex = %u");
}
void GuildDeleted(const sGuildDeleteRecord& record, const GameResult& r)
{
    Answered<sGuildDeleteRecord, &cGuildManager::DeleteResult>(
        record, r, eGuildBit::DELETE, "3: SQL_GAME_PROCESS_GUILD_DELETE, heroIdx = %u guildIndex = %u");
}
void MemberAdded(const sGuildUserPositionRecord& record, const GameResult& r)
{
    // Shares its record type with GradeGiven; the bit and the manager method are what tell the two
    // answers apart.
    Answered<sGuildUserPositionRecord, &cGuildManager::UserAddResult>(
        record, r, eGuildBit::USER_ADD, "3: SQL_GAME_PROCESS_GUILDUSER_ADD, heroIdx = %u guildIndex = %u");
}
void MemberLeft(const sGuildUserOutRecord& record, const GameResult& r)
{
    Answered<sGuildUserOutRecord, &cGuildManager::UserOutResult>(
        record, r, eGuildBit::USER_OUT, "3: SQL_GAME_PROCESS_GUILDUSER_OUT, heroIdx = %u guildIndex = %u");
}
void MemberExpelled(const sGuildUserOutRecord& record, const GameResult& r)
{
    // Uses the same record as MemberLeft but its own bit, so an expulsion's answer cannot use up
    // the bit of a member's own leaving.
    Answered<sGuildUserOutRecord, &cGuildManager::UserCutResult>(
        record, r, eGuildBit::USER_CUT, "3: SQL_GAME_PROCESS_GUILDUSER_CUT, otherIdx = %u guildIndex = %u");
}
void GradeGiven(const sGuildUserPositionRecord& record, const GameResult& r)
{
    Answered<sGuildUserPositionRecord, &cGuildManager::GivePositionResult>(
        record, r, eGuildBit::POSITION, "3: SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, heroIdx = %u guildIndex = %u");
}
void BeginnerGuildCreated(const sGuildCreateBeginnerRecord& record, const GameResult& r)
{
    // Waits on the same CREATE bit as GuildCreated, so one session can have only one of the two
    // creations awaiting an answer; whichever answer comes first takes the bit.
    BeginnerAnswered<sGuildCreateBeginnerRecord, &cGuildManager::BeginnerCreateResult>(
        record, r, eGuildBit::CREATE, "ERROR(%d) - SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE - CHARACTER_IDX(%u)");
}
void BeginnerMemberAdded(const sBeginnerGuildUserAddRecord& record, const GameResult& r)
{
    BeginnerAnswered<sBeginnerGuildUserAddRecord, &cGuildManager::BeginnerUserAddResult>(
        record, r, eGuildBit::USER_ADD, "ERROR(%d) - SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD - CHARACTER_IDX(%u)");
}
void BeginnerGuildDeleted(const sGuildDeleteRecord& record, const GameResult& r)
{
    // Goes through Answered, not BeginnerAnswered, so a failure sends no 17/44 message and the log
    // line takes character and guild. It shares the DELETE bit with GuildDeleted.
    Answered<sGuildDeleteRecord, &cGuildManager::BeginnerDeleteResult>(
        record, r, eGuildBit::DELETE, "FAIL - SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, heroIdx(%u),guildIndex(%u)");
}
void GuildLevelledUp(const sGuildLevelUpRecord& record, const GameResult& r)
{
    // Registered with server scope, so the result applies even if the player who caused it has
    // left. A failure goes to the manager as false and no connection is closed.
    if (GUILDMANAGER)
        GUILDMANAGER->LevelupResult(record, r.context.requestResult == 0);
}
void GuildPointsAdded(const sGuildPointAddRecord& record, const GameResult& r)
{
    if (GUILDMANAGER)
        GUILDMANAGER->PointAddResult(record, r.context.requestResult == 0);
}
void GuildFinanceAdded(const sGuildFinanceRecord& record, const GameResult& r)
{
    if (GUILDMANAGER)
        GUILDMANAGER->FinanceResult(record, r.context.requestResult == 0);
}
// A feature's answer for the player who asked (dropped when he is gone); a failed call ends his connection.
template <class Record>
void FeatureAnswered(const Record& record, const GameResult& r, const char* line,
                     void (cGuildManager::*apply)(cPlayer&, const Record&))
{
    // No guild bit is taken here, unlike in Answered; the session alone decides whether the answer
    // is still wanted.
    if (!r.session || !GUILDMANAGER)
        return;
    if (r.context.requestResult != 0)
    {
        // The guild comes first and the character second, the reverse of the order in Answered, so
        // lines cannot be moved between the two templates unchanged.
        cGameProcess::WriteLog(line, static_cast<std::uint32_t>(record.guildIdx), r.session->characterIdx);
        r.game.Sessions().CloseSocket(r.connection);
        return;
    }
    // The manager methods take the player by reference, so the call is skipped when he is no
    // longer in the world. They return nothing, so a refusal inside them does not close the
    // connection.
    if (cPlayer* player = OBJECTMANAGER ? OBJECTMANAGER->GetPlayer(r.session->characterIdx) : nullptr)
        (GUILDMANAGER->*apply)(*player, record);
}
void DayChecked(const sGuildDayCheckRecord& record, const GameResult& r)
{
    FeatureAnswered<sGuildDayCheckRecord>(record, r, "SQL_GAME_PROCESS_GUILDUSER_DAYCHECK(%u,%u)",
                                          &cGuildManager::DayCheckResult);
}
void SkillAdded(const sGuildSkillAddRecord& record, const GameResult& r)
{
    FeatureAnswered<sGuildSkillAddRecord>(record, r, "SQL_GAME_PROCESS_GUILDSKILL_ADD(%u,%u)",
                                          &cGuildManager::SkillAddResult);
}
void MarkUpdated(const sGuildMarkUpdateRecord& record, const GameResult& r)
{
    // Unlike the other feature answers near it, a mark's answer has its own session bit and may be
    // refused by the manager, which ends the connection.
    Answered<sGuildMarkUpdateRecord, &cGuildManager::MarkUpdateResult>(
        record, r, eGuildBit::MARK, "3: SQL_GAME_PROCESS_GUILDMARK_UPDATE, heroIdx = %u guildIndex = %u");
}
void UnionAdded(const sGuildUnionAddRecord& record, const GameResult& r)
{
    FeatureAnswered<sGuildUnionAddRecord>(record, r, "SQL_GAME_PROCESS_GUILDUNION_ADD(%u,%u)",
                                          &cGuildManager::UnionAddResult);
}
void UnionBroken(const sGuildUnionBreakRecord& record, const GameResult& r)
{
    FeatureAnswered<sGuildUnionBreakRecord>(record, r, "SQL_GAME_PROCESS_GUILDUNION_BREAK(%u,%u)",
                                            &cGuildManager::UnionBreakResult);
}
void StorageSettingsSet(const sGuildStorageSettingsRecord& record, const GameResult& r)
{
    FeatureAnswered<sGuildStorageSettingsRecord>(record, r, "SQL_GAME_PROCESS_GUILDINVEN_GRADE(%u,%u)",
                                                 &cGuildManager::StorageSettingsResult);
}
} // namespace

// The scope chosen here decides what a handler may use. ServerResult passes a null connection and
// session, so handlers under ServerRequest must not touch them; a ConnectionRequest handler runs
// only while the connection is still the one that asked. An entry without a handler, like the
// guild update, does nothing with its result, but the context still returns to its pool.
GAME_RESULTS(gGuildResults, ServerRequest<SQL_GAME_PROCESS_GUILDUSER_SELECT, GuildMembers>(),
             ServerRequest<SQL_GAME_PROCESS_GUILD_SELECT, GuildRow>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILD_CREATE, GuildCreated>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILD_DELETE, GuildDeleted>(),
             // A save outside the end phase needs no answer; the end phase does not wait for them either.
             ServerRequest(SQL_GAME_PROCESS_GUILD_UPDATE),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDUSER_ADD, MemberAdded>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDUSER_OUT, MemberLeft>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDUSER_CUT, MemberExpelled>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION, GradeGiven>(),
             ServerRequest<SQL_GAME_PROCESS_GUILDSKILL_SELECT, GuildSkills>(),
             ServerRequest<SQL_GAME_PROCESS_GUILDUNION_SELECT, GuildUnions>(),
             ConnectionRequest<SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE, BeginnerGuildCreated>(),
             ConnectionRequest<SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE, BeginnerGuildDeleted>(),
             ConnectionRequest<SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD, BeginnerMemberAdded>(),
             ServerRequest<SQL_GAME_PROCESS_GUILD_LEVELUP, GuildLevelledUp>(),
             ServerRequest<SQL_GAME_PROCESS_GUILD_POINT_ADD, GuildPointsAdded>(),
             ServerRequest<SQL_GAME_PROCESS_GUILD_FINANCE, GuildFinanceAdded>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDUSER_DAYCHECK, DayChecked>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDSKILL_ADD, SkillAdded>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDINVEN_GRADE, StorageSettingsSet>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDMARK_UPDATE, MarkUpdated>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDUNION_ADD, UnionAdded>(),
             ConnectionRequest<SQL_GAME_PROCESS_GUILDUNION_BREAK, UnionBroken>());

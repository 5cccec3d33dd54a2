// The guild results: the start's guild rows with their members, skills and unions, the reload of one guild, and
// the saves.
#include <algorithm>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/startup/GameStartUp.h"
#include "GameSrv/db/GuildRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/social/GuildManager.h"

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
} // namespace

std::vector<GameRequest> GuildRequestList()
{
    return {
        ServerRequest(SQL_GAME_PROCESS_GUILDUSER_SELECT, GuildMembers),
        ServerRequest(SQL_GAME_PROCESS_GUILD_SELECT, GuildRow),
        ConnectionRequest(SQL_GAME_PROCESS_GUILD_CREATE),
        ConnectionRequest(SQL_GAME_PROCESS_GUILD_DELETE),
        // A save outside the end phase needs no answer; the end phase does not wait for them either.
        ServerRequest(SQL_GAME_PROCESS_GUILD_UPDATE),
        ConnectionRequest(SQL_GAME_PROCESS_GUILDUSER_ADD),
        ConnectionRequest(SQL_GAME_PROCESS_GUILDUSER_OUT),
        ConnectionRequest(SQL_GAME_PROCESS_GUILDUSER_CUT),
        ConnectionRequest(SQL_GAME_PROCESS_GUILDUSER_GIVEPOSITION),
        ServerRequest(SQL_GAME_PROCESS_GUILDSKILL_SELECT, GuildSkills),
        ServerRequest(SQL_GAME_PROCESS_GUILDUNION_SELECT, GuildUnions),
        ConnectionRequest(SQL_GAME_PROCESS_BEGINNER_GUILD_CREATE),
        ConnectionRequest(SQL_GAME_PROCESS_BEGINNER_GUILD_DELETE),
        ConnectionRequest(SQL_GAME_PROCESS_BEGINNER_GUILDUSER_ADD),
    };
}

// The guild feature requests (NM_GUILD): the day check, guild skills, storage settings, marks and unions. The guild
// manager checks and posts; a refusal is answered on the request's protocol plus one.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/protocol/GuildFeatureProtocol.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/GuildManager.h"

namespace
{
// The manager's refusal as the reply of `protocol`; nothing more when the request went on.
HandlerOutcome Refuse(cGameProcess& game, const ClientRequest& request, std::uint8_t protocol, std::uint32_t code)
{
    if (code != 0)
        game.Sessions().SendResult(request.connection, NM_GUILD, protocol, code);
    return true;
}

// NM_GUILD 29 day check: no body -> NM_GUILD 30
HandlerOutcome GuildDayCheck(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    if (!GUILDMANAGER)
        return true;
    return Refuse(game, request, NM_GUILD_DAYCHECK_RESULT, GUILDMANAGER->DayCheck(*request.player));
}

// NM_GUILD 31 learn a guild skill: u32 skill, u16 step -> NM_GUILD 32
HandlerOutcome GuildSkillAdd(cGameProcess& game, const ClientRequest& request, const MsgGuildSkillReq& body)
{
    if (!GUILDMANAGER)
        return true;
    return Refuse(game, request, NM_GUILD_SKILL_ADD_RESULT,
                  GUILDMANAGER->LearnSkill(*request.player, body.skillIdx, body.step));
}

constexpr HandlerRow GUILD_FEATURE_ROWS[] = {
    MakeRow<GuildDayCheck>(NM_GUILD, NM_GUILD_DAYCHECK_REQ, 0, "NM_GUILD 29 day check: no body -> NM_GUILD 30"),
    MakeRow<GuildSkillAdd>(NM_GUILD, NM_GUILD_SKILL_ADD_REQ, 0,
                           "NM_GUILD 31 learn a guild skill: u32 skill, u16 step -> NM_GUILD 32"),
};
} // namespace

bool AddGuildFeatureHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(GUILD_FEATURE_ROWS, error);
}

// The guild feature requests (NM_GUILD): the day check, guild skills, storage settings, marks and unions. The guild
// manager checks and posts; a refusal is answered on the request's protocol plus one.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/GuildBits.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GuildFeatureProtocol.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/social/GuildHere.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/social/GuildMessages.h"

namespace
{
// The manager's refusal as the reply of `protocol`; nothing more when the request went on.
HandlerOutcome Refuse(cGameProcess& game, const ClientRequest& request, std::uint8_t protocol, std::uint32_t code)
{
    if (code != 0)
        game.Sessions().SendResult(request.connection, NM_GUILD, protocol, code);
    return true;
}

// NM_GUILD 24 guild mark: 2,360-byte image -> NM_GUILD 25 (refusals only)
HandlerOutcome GuildMarkUpdate(cGameProcess& game, const ClientRequest& request, const MsgGuildMarkUpdateReq& body)
{
    RequestDb3Bits& bits = request.client.requestDb3;
    if (IsGuildBit(bits, eGuildBit::MARK))
        return Refuse(game, request, NM_GUILD_MARK_UPDATE_RESULT, GUILD_FEATURE_REFUSED);
    if (!GUILDMANAGER)
        return true;
    std::uint32_t code = GUILDMANAGER->CheckMarkUpdate(*request.player);
    if (code == GUILD_FEATURE_DONE)
        code = game.RequestGuildmarkUpdate(request.connection, request.player->Character().GetGuildIdx(),
                                           LocalTimestamp(std::time(nullptr)), body.mark)
                   ? GUILD_FEATURE_DONE
                   : GUILD_FEATURE_REFUSED;
    if (code == GUILD_FEATURE_DONE)
        SetGuildBit(bits, eGuildBit::MARK, true);
    return Refuse(game, request, NM_GUILD_MARK_UPDATE_RESULT, code);
}

// NM_GUILD 26 mark of a guild: u32 guild -> NM_GUILD 27
HandlerOutcome GuildMark(cGameProcess& game, const ClientRequest& request, const MsgGuildMarkReq& body)
{
    if (!GUILDMANAGER)
        return true;
    const bool sent = GUILDMANAGER->SendGuildMark(body.guildIdx, *request.player);
    return Refuse(game, request, NM_GUILD_MARK_RESULT, sent ? GUILD_FEATURE_DONE : GUILD_FEATURE_REFUSED);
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

// NM_GUILD 47 union invitation: the other guild's name, read to the frame's end, at most 30 characters -> 48
HandlerOutcome GuildUnionInvite(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    if (!GUILDMANAGER)
        return true;
    char16_t name[GUILD_UNION_NAME_MAX + 1] = {};
    std::memcpy(name, request.payload + sizeof(MsgHead),
                std::min<std::size_t>(request.length - sizeof(MsgHead), sizeof(name) - sizeof(char16_t)) & ~1u);
    return Refuse(game, request, NM_GUILD_UNION_INVITE_RESULT, GUILDMANAGER->InviteUnion(*request.player, name));
}

// NM_GUILD 50 union answer: u8 answer -> NM_GUILD 51
HandlerOutcome GuildUnionAnswer(cGameProcess& game, const ClientRequest& request, const MsgGuildByteReq& body)
{
    if (!GUILDMANAGER)
        return true;
    return Refuse(game, request, NM_GUILD_UNION_ANSWER_RESULT,
                  GUILDMANAGER->AnswerUnion(*request.player, body.value));
}

// NM_GUILD 52 union break: u32 the ally -> NM_GUILD 53
HandlerOutcome GuildUnionBreak(cGameProcess& game, const ClientRequest& request, const MsgGuildMarkReq& body)
{
    if (!GUILDMANAGER)
        return true;
    return Refuse(game, request, NM_GUILD_UNION_BREAK_RESULT, GUILDMANAGER->BreakUnion(*request.player, body.guildIdx));
}

// NM_GUILD 55 union details: u32 the ally, u8 force -> NM_GUILD 56
HandlerOutcome GuildUnionInfo(cGameProcess& game, const ClientRequest& request, const MsgGuildUnionInfoReq& body)
{
    if (!GUILDMANAGER)
        return true;
    return Refuse(game, request, NM_GUILD_UNION_INFO,
                  GUILDMANAGER->SendUnionInfo(*request.player, body.guildIdx, body.force != 0, guildhere::Tick()));
}

// NM_GUILD 57 storage settings: u32 unused, u32 withdrawal limit, u8 money grade, u8 item grade -> NM_GUILD 58
HandlerOutcome GuildStorageSettingsChange(cGameProcess& game, const ClientRequest& request,
                                          const MsgGuildStorageSettingsReq& body)
{
    if (!GUILDMANAGER)
        return true;
    const GuildStorageSettings settings = body.settings;
    return Refuse(game, request, NM_GUILD_STORAGE_SETTINGS_RESULT,
                  GUILDMANAGER->ChangeStorageSettings(*request.player, settings));
}

constexpr HandlerRow GUILD_FEATURE_ROWS[] = {
    MakeRow<GuildMarkUpdate>(NM_GUILD, NM_GUILD_MARK_UPDATE_REQ, 0,
                             "NM_GUILD 24 guild mark: 2,360-byte image -> NM_GUILD 25 (refusals only)"),
    MakeRow<GuildMark>(NM_GUILD, NM_GUILD_MARK_REQ, 0, "NM_GUILD 26 mark of a guild: u32 guild -> NM_GUILD 27"),
    MakeRow<GuildDayCheck>(NM_GUILD, NM_GUILD_DAYCHECK_REQ, 0, "NM_GUILD 29 day check: no body -> NM_GUILD 30"),
    MakeRow<GuildSkillAdd>(NM_GUILD, NM_GUILD_SKILL_ADD_REQ, 0,
                           "NM_GUILD 31 learn a guild skill: u32 skill, u16 step -> NM_GUILD 32"),
    MakeRow<GuildUnionInvite>(NM_GUILD, NM_GUILD_UNION_INVITE_REQ, 0,
                              "NM_GUILD 47 union invitation: 30 x u16 guild name at most -> NM_GUILD 48"),
    MakeRow<GuildUnionAnswer>(NM_GUILD, NM_GUILD_UNION_ANSWER_REQ, 0,
                              "NM_GUILD 50 union answer: u8 answer -> NM_GUILD 51"),
    MakeRow<GuildUnionBreak>(NM_GUILD, NM_GUILD_UNION_BREAK_REQ, 0, "NM_GUILD 52 union break: u32 ally -> NM_GUILD 53"),
    MakeRow<GuildUnionInfo>(NM_GUILD, NM_GUILD_UNION_INFO_REQ, 0,
                            "NM_GUILD 55 union details: u32 ally, u8 force -> NM_GUILD 56"),
    MakeRow<GuildStorageSettingsChange>(
        NM_GUILD, NM_GUILD_STORAGE_SETTINGS_REQ, 0,
        "NM_GUILD 57 storage settings: u32 unused, u32 withdrawal limit, u8 money grade, u8 item grade -> NM_GUILD 58"),
};
} // namespace

bool AddGuildFeatureHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(GUILD_FEATURE_ROWS, error);
}

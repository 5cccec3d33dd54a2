// The guild membership requests (NM_GUILD, and the creation at the NPC): each kind waits for its database answer
// under one session bit; a request of a kind in flight is refused with 1. The guild manager checks and posts.
#include <algorithm>
#include <cstring>

#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/core/session/GuildBits.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/GuildProtocol.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/social/GuildManager.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
constexpr std::uint32_t IN_FLIGHT = 1;

HandlerOutcome Answer(cGameProcess& game, const ClientRequest& request, std::uint8_t category, std::uint8_t protocol,
                      std::uint32_t code)
{
    game.Sessions().SendResult(request.connection, category, protocol, code);
    return true;
}

// The manager's code as the reply of `protocol` when it refuses; the bit set when the request went on.
template <class Check>
HandlerOutcome Run(cGameProcess& game, const ClientRequest& request, eGuildBit bit, std::uint8_t protocol,
                   Check check)
{
    RequestDb3Bits& bits = request.client.requestDb3;
    if (IsGuildBit(bits, bit))
        return Answer(game, request, NM_GUILD, protocol, IN_FLIGHT);
    if (!GUILDMANAGER)
        return true;
    const std::uint32_t code = check(*GUILDMANAGER, *request.player);
    if (code != 0)
        return Answer(game, request, NM_GUILD, protocol, code);
    SetGuildBit(bits, bit, true);
    return true;
}

// NM_NPC 21 create a guild: u32 NPC, 13 x u16 name (the name is measured to the frame's end) -> NM_NPC 22
HandlerOutcome GuildCreate(cGameProcess& game, const ClientRequest& request, const MsgGuildCreateReq& body)
{
    RequestDb3Bits& bits = request.client.requestDb3;
    cPlayer& player = *request.player;
    if (bits.create)
        return Answer(game, request, NM_NPC, NM_NPC_GUILD_CREATE_RESULT, GUILD_CREATE_BUSY);
    const std::uint32_t npcId = body.npcId;
    const std::uint32_t npc = OBJECTMANAGER ? IsNpcTalk(npcId, &player, NPCTALK_GUILD_CREATE, 0, nullptr)
                                            : NPCTALK_BUSY;
    if (npc != NPCTALK_OK)
    {
        cGameProcess::WriteLog("player[%u,%u,%u,%u] return[%u]NM_NPC_GUILD_CREATE_REQ retValue != "
                               "ERROR_NPC_OPEN_SUCCESS",
                               player.GetObjectId(), player.GetConnectionKey(), npcId, NPCTALK_GUILD_CREATE, npc);
        return Answer(game, request, NM_NPC, NM_NPC_GUILD_CREATE_RESULT,
                      npc == NPCTALK_ITEM_LOCKED ? static_cast<std::uint32_t>(GUILD_CREATE_ITEM_LOCKED) : npc);
    }
    // One unit beyond the longest name allowed tells a name too long from one that fits.
    char16_t name[GUILD_NAME_MAX + 2] = {};
    const std::size_t offset = offsetof(MsgGuildCreateReq, name);
    std::memcpy(name, request.payload + offset,
                std::min<std::size_t>(request.length - offset, sizeof(name) - sizeof(char16_t)));
    const std::uint32_t code = GUILDMANAGER ? GUILDMANAGER->RequestCreate(player, name) : GUILD_CREATE_BUSY;
    if (code != GUILD_CREATE_DONE)
        return Answer(game, request, NM_NPC, NM_NPC_GUILD_CREATE_RESULT, code);
    bits.create = 1;
    return true;
}

// NM_GUILD 2 invite: 17 x u16 name -> NM_GUILD 3 (0 sent, or a refusal)
HandlerOutcome GuildInvite(cGameProcess& game, const ClientRequest& request, const MsgGuildInviteReq& body)
{
    char16_t name[17];
    std::memcpy(name, body.name, sizeof(name));
    name[16] = 0;
    if (!GUILDMANAGER)
        return true;
    return Answer(game, request, NM_GUILD, NM_GUILD_INVITE_RESULT, GUILDMANAGER->Invite(*request.player, name));
}

// NM_GUILD 5 answer an invitation: u8 answer -> NM_GUILD 6 (a refusal; on acceptance the database's answer)
HandlerOutcome GuildAnswer(cGameProcess& game, const ClientRequest& request, const MsgGuildByteReq& body)
{
    RequestDb3Bits& bits = request.client.requestDb3;
    if (!GUILDMANAGER)
        return true;
    const std::uint32_t code = GUILDMANAGER->Answer(*request.player, body.value, bits.userAdd != 0);
    if (code != GUILD_ANSWER_ACCEPT)
        return Answer(game, request, NM_GUILD, NM_GUILD_ANSWER_RESULT, code);
    bits.userAdd = 1;
    return true;
}

// NM_GUILD 8 leave: no body -> NM_GUILD 9
HandlerOutcome GuildOut(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    return Run(game, request, eGuildBit::USER_OUT, NM_GUILD_OUT_RESULT,
               [](cGuildManager& guilds, cPlayer& player) { return guilds.Leave(player); });
}

// NM_GUILD 11 expel: u32 character -> NM_GUILD 12
HandlerOutcome GuildCut(cGameProcess& game, const ClientRequest& request, const MsgGuildMemberReq& body)
{
    const std::uint32_t target = body.characterIdx;
    return Run(game, request, eGuildBit::USER_CUT, NM_GUILD_CUT_RESULT,
               [target](cGuildManager& guilds, cPlayer& player) { return guilds.Expel(player, target); });
}

// NM_GUILD 15 disband: no body -> NM_GUILD 16
HandlerOutcome GuildDelete(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    return Run(game, request, eGuildBit::DELETE, NM_GUILD_DELETE_RESULT,
               [](cGuildManager& guilds, cPlayer& player) { return guilds.Disband(player); });
}

// NM_GUILD 18 change a grade: u32 character, u8 grade -> NM_GUILD 19
HandlerOutcome GuildPosition(cGameProcess& game, const ClientRequest& request, const MsgGuildPositionReq& body)
{
    const std::uint32_t target = body.characterIdx;
    const std::uint8_t grade = body.grade;
    return Run(game, request, eGuildBit::POSITION, NM_GUILD_POSITION_RESULT,
               [&](cGuildManager& guilds, cPlayer& player) { return guilds.ChangeGrade(player, target, grade); });
}

// NM_GUILD 21 notice: the text, the unit at offset 162 forced to the terminator -> NM_GUILD 22 on a refusal
HandlerOutcome GuildNotice(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    char16_t text[GUILD_NOTICE_MAX + 1] = {};
    std::memcpy(text, request.payload + sizeof(MsgHead),
                std::min<std::size_t>(request.length - sizeof(MsgHead), sizeof(text) - sizeof(char16_t)) & ~1u);
    const std::uint32_t code = GUILDMANAGER ? GUILDMANAGER->ChangeNotice(*request.player, text) : 0;
    if (code != 0)
        return Answer(game, request, NM_GUILD, NM_GUILD_NOTICE_RESULT, code);
    return true;
}

// NM_GUILD 42 leave a beginner guild: no body -> NM_GUILD 9 (the last member's leave disbands it: NM_GUILD 16)
HandlerOutcome GuildBeginnerOut(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    RequestDb3Bits& bits = request.client.requestDb3;
    if (bits.userOut || bits.deleteGuild)
        return Answer(game, request, NM_GUILD, NM_GUILD_OUT_RESULT, IN_FLIGHT);
    if (!GUILDMANAGER)
        return true;
    bool disbanding = false;
    const std::uint32_t code = GUILDMANAGER->LeaveBeginner(*request.player, disbanding);
    if (code != 0)
        return Answer(game, request, NM_GUILD, NM_GUILD_OUT_RESULT, code);
    if (disbanding)
        bits.deleteGuild = 1;
    else
        bits.userOut = 1;
    return true;
}

// NM_GUILD 43 join a beginner guild: no body -> NM_GUILD 44
HandlerOutcome GuildBeginnerJoin(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    RequestDb3Bits& bits = request.client.requestDb3;
    if (bits.create || bits.userAdd)
        return Answer(game, request, NM_GUILD, NM_GUILD_BEGINNER_RESULT, IN_FLIGHT);
    if (!GUILDMANAGER)
        return true;
    const bool creating = GUILDMANAGER->FindBeginnerGuild() == 0;
    const std::uint32_t code = GUILDMANAGER->JoinBeginner(*request.player);
    if (code != 0)
        return Answer(game, request, NM_GUILD, NM_GUILD_BEGINNER_RESULT, code);
    if (creating)
        bits.create = 1;
    else
        bits.userAdd = 1;
    return true;
}

constexpr HandlerRow GUILD_ROWS[] = {
    MakeRow<GuildCreate>(NM_NPC, NM_NPC_GUILD_CREATE_REQ, 0,
                         "NM_NPC 21 create a guild: u32 NPC, 13 x u16 name -> NM_NPC 22"),
    MakeRow<GuildInvite>(NM_GUILD, NM_GUILD_INVITE_REQ, 0, "NM_GUILD 2 invite: 17 x u16 name -> NM_GUILD 3"),
    MakeRow<GuildAnswer>(NM_GUILD, NM_GUILD_ANSWER_REQ, 0,
                         "NM_GUILD 5 answer an invitation: u8 answer -> NM_GUILD 6"),
    MakeRow<GuildOut>(NM_GUILD, NM_GUILD_OUT_REQ, 0, "NM_GUILD 8 leave: no body -> NM_GUILD 9"),
    MakeRow<GuildCut>(NM_GUILD, NM_GUILD_CUT_REQ, 0, "NM_GUILD 11 expel: u32 character -> NM_GUILD 12"),
    MakeRow<GuildDelete>(NM_GUILD, NM_GUILD_DELETE_REQ, 0, "NM_GUILD 15 disband: no body -> NM_GUILD 16"),
    MakeRow<GuildPosition>(NM_GUILD, NM_GUILD_POSITION_REQ, 0,
                           "NM_GUILD 18 change a grade: u32 character, u8 grade -> NM_GUILD 19"),
    MakeRow<GuildNotice>(NM_GUILD, NM_GUILD_NOTICE_REQ, 0,
                         "NM_GUILD 21 notice: 80 x u16 text at most -> NM_GUILD 22 on a refusal"),
    MakeRow<GuildBeginnerOut>(NM_GUILD, NM_GUILD_BEGINNER_OUT_REQ, 0,
                              "NM_GUILD 42 leave a beginner guild: no body -> NM_GUILD 9", NM_GUILD_OUT_RESULT),
    MakeRow<GuildBeginnerJoin>(NM_GUILD, NM_GUILD_BEGINNER_JOIN_REQ, 0,
                               "NM_GUILD 43 join a beginner guild: no body -> NM_GUILD 44"),
};
} // namespace

bool AddGuildHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(GUILD_ROWS, error) && AddGuildFeatureHandlers(table, error);
}

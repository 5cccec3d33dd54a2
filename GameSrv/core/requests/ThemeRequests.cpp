// The theme rooms' and the tutorial's requests: a theme NPC's room entry (NM_NPC 31) and the level mode chosen
// (NM_THEME 2) on a field server, the way back from a closed room (NM_THEME 6), and the tutorial's revival
// (NM_TUTORIAL 3). The rooms themselves are the theme manager's.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PartyProtocol.h"
#include "GameSrv/protocol/ThemeProtocol.h"
#include "GameSrv/protocol/TutorialProtocol.h"
#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/social/ThemeObject.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"

namespace
{
bool IsThemeChannel(std::int32_t channel)
{
    return channel >= 200 && channel <= 203;
}

// NM_NPC 31 at a theme NPC: u32 NPC id -> NM_THEME 1 with the party's records, or 32 with the refusal
HandlerOutcome NpcThemeJoin(cGameProcess&, const ClientRequest& request, const MsgNpcThemeJoinReq& message)
{
    cPlayer& player = *request.player;
    const std::uint32_t check = IsNpcTalk(message.npcId, &player, NPCTALK_THEME, 0, request.connection);
    if (check != NPCTALK_OK)
    {
        cGameProcess::WriteLog("player[%d,%d,%d] return[%d]NM_NPC_THEME_JOIN_REQ retValue != ERROR_NPC_OPEN_SUCCESS",
                               player.GetObjectId(), player.States().GetState(), player.States().GetStopState(), check);
        return Refuse(static_cast<eNpcTalkResult>(check));
    }
    // A union may go where the level mode chosen next takes more than six: the mode's own check decides.
    const cPartyPort* parties = PARTYPORT;
    if (const cParty* party = parties != nullptr ? parties->FindParty(player.GetPartyIdx()) : nullptr;
        party != nullptr && party->GetType() != ePARTY_TYPE_NORMAL && party->GetType() != ePARTY_TYPE_UNION)
        return Refuse(eNpcThemeJoinResult::PartyKind);
    const cObjectManager* objects = OBJECTMANAGER;
    cNpc* npc = objects != nullptr ? objects->GetNpc(message.npcId) : nullptr;
    if (npc == nullptr)
    {
        cGameProcess::WriteLog("NM_NPC_THEME_JOIN_REQ pNpc[%d] == NULL", message.npcId);
        return Refuse(eNpcThemeJoinResult::NoTheme);
    }
    const cNPCScript* npcs = NPCSCRIPT;
    const NpcFuncRecord* function =
        npcs != nullptr ? npcs->GetNpcFunc(static_cast<std::uint32_t>(npc->GetClassIdx())) : nullptr;
    if (function == nullptr)
    {
        cGameProcess::WriteLog("NM_NPC_THEME_JOIN_REQ data[%d] != NULL", message.npcId);
        return Refuse(eNpcThemeJoinResult::NoTheme);
    }
    if (!IsThemeChannel(function->mTheme))
    {
        cGameProcess::WriteLog("NM_NPC_THEME_JOIN_REQ data->mThemeIndex[%d] ERROR", function->mTheme);
        return Refuse(eNpcThemeJoinResult::NoTheme);
    }
    cThemeManager* themes = THEMEMANAGER;
    if (themes == nullptr)
        return Refuse(eNpcThemeJoinResult::NoTheme);
    const eThemeReadyResult result = themes->ThemeEntryRequest(player, static_cast<std::uint32_t>(function->mTheme));
    if (result != eThemeReadyResult::Done)
        themes->SendThemeReadyResult(player, result);
    return true;
}

// NM_THEME 2 the level mode chosen: u16 theme channel, u8 level mode -> NM_THEME 3 on a refusal; else the move to
// the theme channel once the room is known
HandlerOutcome ThemeReadyAccept(cGameProcess& game, const ClientRequest& request, const MsgThemeReadyAccept& message)
{
    cThemeManager* themes = THEMEMANAGER;
    if (themes == nullptr)
        return true;
    const ThemeChannelSlot* slot = game.Link().GetThemeChannelSlot(message.themeChannel);
    const auto status = static_cast<std::uint8_t>(slot != nullptr ? slot->status
                                                                     : static_cast<std::uint32_t>(THEME_STATUS_CLOSED));
    const eThemeReadyResult result =
        themes->ThemeReadyAccept(*request.player, message.themeChannel, message.levelMode, status);
    if (result != eThemeReadyResult::Done)
        themes->SendThemeReadyResult(*request.player, result);
    return true;
}

// NM_THEME 6 back to the field: no body; only on a theme server, from a player whose room is gone
HandlerOutcome ThemeLeave(cGameProcess& game, const ClientRequest& request, const MsgHead&)
{
    const cThemeManager* themes = THEMEMANAGER;
    if (game.GetServerType() != _E_ST_ID_THEME_ || themes == nullptr)
        return true;
    const cThemeObject* room = themes->GetThemeObject(static_cast<std::uint16_t>(request.client.themeRoomIdx));
    if (room == nullptr || !room->IsMember(request.player->GetObjectId()))
        game.RequestReturnChannel(request.client.memberIdx);
    return true;
}

// NM_TUTORIAL 3 stand up again in the tutorial: no body -> 4, and 5 to the others in sight
HandlerOutcome TutorialRevival(cGameProcess&, const ClientRequest& request, const MsgHead&)
{
    if (request.player->Death().TutorialResurrection() != 0)
        return Refuse(eTutorialRevivalResult::Refused);
    return true;
}

constexpr HandlerRow THEME_ROWS[] = {
    MakeRow<NpcThemeJoin>(NM_NPC, NM_NPC_THEME_JOIN_REQ, 0, "NM_NPC 31 theme entry: u32 NPC id -> NM_THEME 1, or 32"),
    MakeRow<ThemeReadyAccept>(NM_THEME, NM_THEME_READY_ACCEPT_REQ, 0,
                              "NM_THEME 2 level mode chosen: u16 theme channel, u8 mode -> 3 on a refusal"),
    MakeRow<ThemeLeave>(NM_THEME, NM_THEME_LEAVE_REQ, 0, "NM_THEME 6 back to the field: no body"),
    MakeRow<TutorialRevival>(NM_TUTORIAL, NM_TUTORIAL_REVIVAL_REQ, 0, "NM_TUTORIAL 3 revival: no body -> 4"),
};
} // namespace

bool AddThemeHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(THEME_ROWS, error);
}

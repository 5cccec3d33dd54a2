// NM_TELEPORTPORTAL 2: a portal inside an instance taken. A PvP server's portals are those of the player's death
// match, a theme server's those of the player's room; the other servers have none.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/InstanceGateProtocol.h"
#include "GameSrv/services/ServerLog.h"
#include "GameSrv/social/BaseDeathMatch.h"
#include "GameSrv/social/ThemeManager.h"
#include "GameSrv/social/ThemeObject.h"
#include "GameSrv/world/PVPManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
std::uint32_t UsePortal(cGameProcess& game, cPlayer& player, std::uint32_t entryId)
{
    switch (game.GetServerType())
    {
    case _E_ST_ID_PVP_:
        if (cPVPManager* pvp = PVPMANAGER)
            if (auto* match = dynamic_cast<cBaseDeathMatch*>(pvp->GetPvPObject(player.Attack().GetPvPDMIdx())))
                return match->Gates().UseTeleportPortal(player, entryId);
        cServerLog::WriteLog("cThemeObject::UseTeleportPortal _E_ST_ID_PVP_ b == e %d, %d", player.GetObjectId(),
                             entryId);
        return static_cast<std::uint32_t>(eTeleportPortalResult::NoMatch);
    case _E_ST_ID_THEME_:
        // A room's members stand on the room's number.
        if (const cThemeManager* themes = THEMEMANAGER)
            if (cThemeObject* room = themes->GetThemeObject(player.GetMapIndex()))
                return room->UseTeleportPortal(player, entryId);
        cServerLog::WriteLog("cThemeObject::UseModePortal _E_ST_ID_THEME_ b == e %d, %d", player.GetObjectId(),
                             entryId);
        return static_cast<std::uint32_t>(eTeleportPortalResult::NoRoom);
    default:
        return static_cast<std::uint32_t>(eTeleportPortalResult::NotInstanced);
    }
}

// 2 take a portal: u32 entry id -> 3 [u32 code, f32 x, f32 y]; a landing is shown to the others in sight (4)
HandlerOutcome PortalUse(cGameProcess& game, const ClientRequest& request, const MsgGateId& message)
{
    cPlayer& player = *request.player;
    const std::uint32_t code = UsePortal(game, player, message.id);
    const MsgTeleportPortalUse answer{{NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE}, code, player.GetX(), player.GetY()};
    SendToPlayer(player, &answer, sizeof(answer));
    if (code == static_cast<std::uint32_t>(eTeleportPortalResult::Done))
    {
        const MsgTeleportPortalMoved moved{{NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_MOVED}, player.GetCharacterIdx(),
                                           player.GetX(), player.GetY()};
        SendToPlayersAround(player, true, &moved, sizeof(moved));
    }
    return true;
}

constexpr HandlerRow PORTAL_ROWS[] = {
    MakeRow<PortalUse>(NM_TELEPORTPORTAL, NM_TELEPORTPORTAL_USE_REQ, COMPLETE_GAMEIN,
                       "NM_TELEPORTPORTAL 2 take a portal: u32 entry id -> 3 [u32 code, f32 x, f32 y]"),
};
} // namespace

bool AddPortalHandlers(cHandlerTable& table, std::string& error)
{
    return table.Add(PORTAL_ROWS, error);
}

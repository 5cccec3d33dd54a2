// Handlers of the PvP event's server messages. The field servers' part of the event (the notices to their players,
// the ready lists and the moves of the drawn players) is not built yet: those messages change nothing there.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/world/PVPManager.h"

// Type 7: 5 u8 status, 6 u16 PvP channel, 8 u32 level bracket.
void cWorldLink::PVPStatus(std::uint32_t, std::uint8_t, std::uint16_t, std::uint32_t) {}

// Type 8: 5 u8 minutes, 6 u8 PvP channel, 7 u32 level bracket.
void cWorldLink::PVPNotice(std::uint32_t, std::uint8_t, std::uint8_t, std::uint32_t) {}

// Type 9: 5 u32 count, 9 u32 level bracket, 13 count x {u16 home channel, u32 character, u8 key, u8 selected}.
void cWorldLink::PVPTeam(const sPvPTeamHead&, const sPvPTeamEntry*, std::uint32_t) {}

// Type 10: 5 u32 character index, 9 u16 PvP channel. Only the named PvP server admits the spectator.
void cWorldLink::PVPListAdd(const sPvPListAddMsg& message)
{
    cPVPManager* pvp = PVPMANAGER;
    if (pvp != nullptr && mGame.GetServerType() == _E_ST_ID_PVP_ && message.pvpChannel == mGame.GetInstanceChannel())
        pvp->AddSpectator(message.characterIdx);
}


// Handlers of the server messages whose subsystems (PvP coordination, party mirroring, gathering
// respawns) take them over; until then a message that reaches them changes nothing.
#include "GameSrv/core/link/WorldLink.h"

// Type 7: 5 u8 status, 6 u16 PvP channel, 8 u32 level bracket.
void cWorldLink::PVPStatus(std::uint32_t, std::uint8_t, std::uint16_t, std::uint32_t) {}

// Type 8: 5 u8 minutes, 6 u8 PvP channel, 7 u32 level bracket.
void cWorldLink::PVPNotice(std::uint32_t, std::uint8_t, std::uint8_t, std::uint32_t) {}

// Type 9: 5 u32 count, 9 u32 level bracket, 13 count x {u16 home channel, u32 character, u8 key, u8 selected}.
void cWorldLink::PVPTeam(const sPvPTeamHead&, const sPvPTeamEntry*, std::uint32_t) {}

// Type 10: 5 u32 character index, 9 u16 PvP channel.
void cWorldLink::PVPListAdd(const sPvPListAddMsg&) {}


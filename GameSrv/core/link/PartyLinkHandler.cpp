// Type 16, party mirroring: another channel's change of a party, applied to this channel's copy.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/social/PartyManager.h"

// 1 u32 origin id, 5 a party mirroring body.
void cWorldLink::PartySync(const char* payload, std::uint32_t length)
{
    constexpr std::uint32_t BODY = 5;
    if (PARTYMANAGER == nullptr || length < BODY)
        return;
    std::uint32_t originId = 0;
    std::memcpy(&originId, payload + 1, sizeof(originId));
    PARTYMANAGER->ApplySync(originId, mGame.GetOriginId(), payload + BODY, length - BODY);
}

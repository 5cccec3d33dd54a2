// Type 12, guild mirroring: another channel's confirmed guild change, applied to this channel's copy.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/social/GuildManager.h"

// 5 a guild mirroring body.
void cWorldLink::GuildSync(std::uint32_t originId, const char* body, std::uint32_t length)
{
    if (GUILDMANAGER)
        GUILDMANAGER->ApplySync(originId, mGame.GetOriginId(), body, length,
                                static_cast<std::uint32_t>(mGame.GetClock()));
}

// The regeneration switches' announcements between the channels of one server number.
#include <cstring>

#include "GameSrv/core/link/WorldLink.h"
#include "common/GameThreadCheck.h"
#include "GameSrv/world/AIManager.h"
#include "common/net/ServerMessages.h"

// Type 13: 5 u8 4, 6 u8 15, 7 u16 zone, 9 u32 switch id. The filter passes only other channels of this server.
void cWorldLink::RegenSync(std::uint32_t originId, const char* body, std::uint32_t length)
{
    constexpr std::uint32_t BODY_LENGTH = sizeof(sRegenSyncMsg) - sizeof(sServerMessageHead);
    if (body == nullptr || length < BODY_LENGTH || static_cast<std::uint8_t>(body[1]) != 15)
        return;
    sRegenSyncMsg message{};
    std::memcpy(reinterpret_cast<char*>(&message) + sizeof(sServerMessageHead), body, BODY_LENGTH);
    AssertGameThread();
    if (cAIManager* ai = AIMANAGER)
        ai->SyncRegenSwitch(message.zone, originId, message.switchId);
}

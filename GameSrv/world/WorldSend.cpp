#include "GameSrv/world/WorldSend.h"

#include <utility>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/world/BaseObject.h"

namespace
{
// An observer in place of the game process's send path (the tests); used under the game lock only.
WorldSendSink gSink;
} // namespace

WorldSendSink SetWorldSendSink(WorldSendSink sink)
{
    std::swap(gSink, sink);
    return sink;
}

void SendToConnection(std::uint32_t connectionKey, const void* payload, std::size_t length)
{
    if (gSink)
        gSink(connectionKey, static_cast<const std::uint8_t*>(payload), length);
    else if (cGameProcess* game = NETWORK2)
        game->Sessions().SendData(connectionKey, payload, static_cast<std::uint32_t>(length));
}

bool SendObjectOut(const cBaseObject& object, std::uint8_t category, std::uint8_t protocol,
                   std::uint32_t connectionKey)
{
    const MsgObjectOut message{{category, protocol}, object.GetObjectId()};
    SendToConnection(connectionKey, &message, sizeof(message));
    return true;
}

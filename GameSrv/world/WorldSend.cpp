#include "GameSrv/world/WorldSend.h"

#include <utility>

#include "GameSrv/world/BaseObject.h"

namespace
{
// Used on the game thread only, under the game lock.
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
}

bool SendObjectOut(const cBaseObject& object, std::uint8_t category, std::uint8_t protocol,
                   std::uint32_t connectionKey)
{
#pragma pack(push, 1)
    struct ObjectOutMessage
    {
        std::uint8_t category;
        std::uint8_t protocol;
        std::uint32_t objectId;
    };
#pragma pack(pop)
    static_assert(sizeof(ObjectOutMessage) == 6);
    const ObjectOutMessage message{category, protocol, object.GetObjectId()};
    SendToConnection(connectionKey, &message, sizeof(message));
    return true;
}

#include "GameSrv/world/WorldSend.h"

#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/GridManager.h"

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
    else if (cWorldServices* game = WorldServices())
        game->Sessions().SendData(connectionKey, payload, static_cast<std::uint32_t>(length));
}

void SendToPlayer(const cBaseObject& player, const void* payload, std::size_t length)
{
    if (gSink)
        gSink(player.GetConnectionKey(), static_cast<const std::uint8_t*>(payload), length);
    else if (cWorldServices* game = WorldServices())
        game->Sessions().SendDataByHandle(player.GetConnectionHandle(), payload, static_cast<std::uint32_t>(length));
}

void SendToPlayers(std::span<const cBaseObject* const> players, const void* payload, std::size_t length)
{
    if (players.size() == 1 || gSink)
    {
        for (const cBaseObject* player : players)
            SendToPlayer(*player, payload, length);
        return;
    }
    cWorldServices* game = WorldServices();
    if (game == nullptr || players.empty())
        return;
    static std::vector<SOCKET> handles;
    handles.clear();
    for (const cBaseObject* player : players)
        handles.push_back(player->GetConnectionHandle());
    game->Sessions().SendDataToEach(handles, payload, static_cast<std::uint32_t>(length));
}

void SendToPlayersAround(cBaseObject& object, bool exceptObject, const void* payload, std::size_t length)
{
    const cGridManager* grid = GRIDMANAGER;
    if (grid == nullptr)
        return;
    // The recipients' connection handles straight from the grid's nodes into a list the game thread keeps, handed
    // to the session in one go: a message to the players around takes no allocation, no look-up of each player by
    // id or member index and one lock.
    static std::vector<SOCKET> handles(1024);
    std::uint32_t used = 0;
    for (;;)
    {
        used = 0;
        const auto capacity = static_cast<std::uint32_t>(handles.size() * sizeof(SOCKET));
        auto* buffer = reinterpret_cast<std::uint8_t*>(handles.data());
        if (exceptObject)
            grid->CollectAroundPlayersExcept(&object, sizeof(SOCKET), buffer, capacity, used);
        else
            grid->CollectAroundPlayers(&object, sizeof(SOCKET), buffer, capacity, used);
        // Room left for one more handle: nobody was cut off.
        if (capacity - used >= sizeof(SOCKET))
            break;
        handles.resize(handles.size() * 2);
    }
    const std::span<const SOCKET> recipients(handles.data(), used / sizeof(SOCKET));
    if (gSink)
    {
        for (const SOCKET handle : recipients)
            gSink(handle, static_cast<const std::uint8_t*>(payload), length);
    }
    else if (cWorldServices* game = WorldServices())
        game->Sessions().SendDataToEach(recipients, payload, static_cast<std::uint32_t>(length));
}

bool SendObjectOut(const cBaseObject& object, std::uint8_t category, std::uint8_t protocol, const cBaseObject& viewer)
{
    const MsgObjectOut message{{category, protocol}, object.GetObjectId()};
    SendToPlayer(viewer, &message, sizeof(message));
    return true;
}

// Each character's guild storage use, kept beside the player object: its requests in flight, the list's time and
// the move or money it waits for.
#include <memory>
#include <unordered_map>

#include "GameSrv/player/GuildStorage.h"
#include "GameSrv/player/Player.h"

namespace
{
// Touched on the game thread only, as the players are. Never destroyed: player objects of pools that outlive it
// still forget their use when they end.
std::unordered_map<const cPlayer*, std::unique_ptr<cGuildStorage>>& Uses()
{
    static auto* uses = new std::unordered_map<const cPlayer*, std::unique_ptr<cGuildStorage>>();
    return *uses;
}
} // namespace

cGuildStorage& GuildStorageOf(cPlayer& player)
{
    std::unique_ptr<cGuildStorage>& use = Uses()[&player];
    if (!use)
        use = std::make_unique<cGuildStorage>(player.Inventory(), player.Items(), player.InventoryRequests(),
                                              player.Purse());
    return *use;
}

void ForgetGuildStorage(const cPlayer& player)
{
    Uses().erase(&player);
}

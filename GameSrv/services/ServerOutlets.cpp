/*
 * Chooses a manager's outlets: a given one wins, otherwise the running world services are looked
 * up, and without them the result is null.
 */
#include "GameSrv/services/ServerOutlets.h"

#include "GameSrv/services/GamePort.h"
#include "GameSrv/services/WorldServices.h"

cLinkSends* cServerOutlets::Links() const
{
    if (mLinks != nullptr)
        return mLinks;
    cWorldServices* game = WorldServices();
    return game != nullptr ? &game->LinkSends() : nullptr;
}

cSQLPort* cServerOutlets::Posts()
{
    if (mPosts != nullptr)
        return mPosts;
    cWorldServices* game = WorldServices();
    if (game == nullptr)
        return nullptr;
    // Made on first use and owned here; callers just borrow the pointer.
    if (!mServerPort)
        mServerPort = std::make_unique<cGamePort>(cGamePort::ForServer(game));
    return mServerPort.get();
}

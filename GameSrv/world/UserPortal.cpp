/*
 * Gives a player's portal a limited life on the game clock, decides which characters may use it,
 * and tells clients when it enters or leaves their sight. Init has to run first: Update compares
 * the clock with the expiry it stamps, and CanUse starts from the owner it stores. Update only
 * queues the removal with the object manager and deletes nothing itself.
 */
#include "GameSrv/world/UserPortal.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/protocol/UserPortalProtocol.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// Without world services the time reads 0, so a portal made then expires at 30,000.
std::uint32_t Clock()
{
    const cWorldServices* game = WorldServices();
    return game != nullptr ? game->GetAccumTime() : 0;
}
} // namespace

bool cUserPortal::Init(std::uint32_t id, std::uint32_t owner, std::uint32_t destination, std::uint16_t map, float x,
                       float y)
{
    SetObjectId(id);
    mOwner = owner;
    mDestination = destination;
    mExpiry = Clock() + USER_PORTAL_LIFE_MS;
    SetMapIndex(map);
    SetPosition(x, y);
    return true;
}

void cUserPortal::Update(std::uint32_t, std::uint32_t clock)
{
    // The comparison is strict: a portal opened at 100,000 still stands at 130,000 and is queued
    // from 130,001 on.
    if (clock > mExpiry)
        if (cObjectManager* objects = OBJECTMANAGER)
            objects->QueueRemoveUserPortal(GetObjectId());
}

bool cUserPortal::CanUse(std::uint32_t characterIdx) const
{
    if (characterIdx == mOwner)
        return true;
    const cObjectManager* objects = OBJECTMANAGER;
    // An owner who can't be found among the players yields no party, so nobody but the owner
    // passes.
    const cBaseObject* owner = objects != nullptr ? objects->GetObject(eOBJECTTYPE_PLAYER, mOwner) : nullptr;
    const cPartyPort* parties = PARTYPORT;
    const cParty* party = owner != nullptr && parties != nullptr
                              ? parties->FindParty(parties->PartyOf(owner->GetObjectId()))
                              : nullptr;
    if (party == nullptr)
        return false;
    // The lower bound keeps two characters that share a negative index from counting as one group.
    const int group = party->GetGroupIndex(mOwner);
    return group >= 0 && group == party->GetGroupIndex(characterIdx);
}

void cUserPortal::BuildAppear(std::uint8_t protocol, MsgUserPortalAppear& out) const
{
    out = {{NM_USERPORTAL, protocol}, GetObjectId(), mDestination, mOwner, GetX(), GetY()};
}

void cUserPortal::SendAppearTo(const cBaseObject& viewer, bool)
{
    MsgUserPortalAppear message;
    BuildAppear(NM_USERPORTAL_SIGHT, message);
    SendToPlayer(viewer, &message, sizeof(message));
}

void cUserPortal::SendDisappearTo(const cBaseObject& viewer)
{
    SendObjectOut(*this, NM_USERPORTAL, NM_USERPORTAL_OUT, viewer);
}

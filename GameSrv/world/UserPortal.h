#pragma once
// A portal opened by a player (object type 9): it stands 30 s of game clock, and its owner and the members of his
// party group may step through it to its destination.
#include <cstdint>

#include "GameSrv/protocol/UserPortalProtocol.h"
#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

inline constexpr std::uint32_t USER_PORTAL_LIFE_MS = 30000;

class cUserPortal : public cBaseObject, public tPooledObject<cUserPortal>
{
public:
    cUserPortal() : cBaseObject(eOBJECTTYPE_USERPORTAL) {}

    virtual bool Init(std::uint32_t id, std::uint32_t owner, std::uint32_t destination, std::uint16_t map, float x,
                      float y);
    // Past its expiry the portal is queued for removal.
    virtual void Update(std::uint32_t elapsed, std::uint32_t clock);
    // The owner, or a character in the same group of six of the owner's party.
    bool CanUse(std::uint32_t characterIdx) const;
    std::uint32_t GetOwner() const { return mOwner; }
    std::uint32_t GetDestination() const { return mDestination; }
    std::uint32_t GetExpiry() const { return mExpiry; }

    // The appear record: protocol 0 opened, 3 come into sight.
    void BuildAppear(std::uint8_t protocol, MsgUserPortalAppear& out) const;
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override;
    void SendDisappearTo(const cBaseObject& viewer) override;

private:
    std::uint32_t mOwner = 0;
    std::uint32_t mDestination = 0;
    std::uint32_t mExpiry = 0;
};

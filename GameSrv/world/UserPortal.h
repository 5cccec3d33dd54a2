#pragma once
// A portal opened by a player (object type 9). Its use, party rights and 30-second life are not built yet.
#include <cstdint>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

class cUserPortal : public cBaseObject, public tPooledObject<cUserPortal>
{
public:
    cUserPortal() : cBaseObject(eOBJECTTYPE_USERPORTAL) {}

    virtual bool Init(std::uint32_t id, std::uint32_t owner, std::uint32_t destination, std::uint16_t map, float x,
                      float y);
    virtual void Update(std::uint32_t, std::uint32_t) {}

private:
    std::uint32_t mOwner = 0;
    std::uint32_t mDestination = 0;
};

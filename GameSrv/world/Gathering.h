#pragma once
// A gathering point (object type 7). Its creation, respawn and the gathering itself are not built yet.
#include <cstdint>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

class cGathering : public cBaseObject, public tPooledObject<cGathering>
{
public:
    cGathering() : cBaseObject(eOBJECTTYPE_GATHERING) {}

    virtual void Update(std::uint32_t, std::uint32_t) {}
    // Ends the point (0: without respawn); not built yet: does nothing so far.
    virtual void GatheringDie(std::uint8_t) {}
};

#pragma once
// A skill totem (object type 6). Its creation, auras and timed influences are not built yet.
#include <cstdint>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

class cTotem : public cBaseObject, public tPooledObject<cTotem>
{
public:
    cTotem() : cBaseObject(eOBJECTTYPE_TOTEM) {}

    bool GetStateDie() override { return false; }
    virtual void Update(std::uint32_t, std::uint32_t) {}
    // The object that placed the totem; not built yet: none (type 0).
    virtual ObjectKey GetOwnerKey() const { return {}; }
};

#pragma once
// An item lying on the ground (object type 5). Ownership, loot rights, expiry and pick-up are not built yet: it
// lies where its source object stands and does not expire.
#include <cstdint>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

class cItem : public cBaseObject, public tPooledObject<cItem>
{
public:
    cItem() : cBaseObject(eOBJECTTYPE_ITEM) {}

    // Off-grid 1: the item is never placed on the grid (a pick of several items at once).
    virtual bool Init(std::uint32_t id, cBaseObject* source, std::uint8_t offGrid);
    // False once the item is to go away.
    virtual bool Update(std::uint32_t elapsed, std::uint32_t clock);
    bool IsOffGrid() const { return mOffGrid == 1; }

private:
    std::uint8_t mOffGrid = 0;
};

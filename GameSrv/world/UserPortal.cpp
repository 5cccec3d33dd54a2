#include "GameSrv/world/UserPortal.h"

bool cUserPortal::Init(std::uint32_t id, std::uint32_t owner, std::uint32_t destination, std::uint16_t map, float x,
                       float y)
{
    SetObjectId(id);
    mOwner = owner;
    mDestination = destination;
    SetMapIndex(map);
    SetPosition(x, y);
    return true;
}

#include "GameSrv/world/Item.h"

bool cItem::Init(std::uint32_t id, cBaseObject* source, std::uint8_t offGrid)
{
    SetObjectId(id);
    mOffGrid = offGrid;
    if (source != nullptr)
    {
        SetMapIndex(source->GetMapIndex());
        SetPosition(source->GetX(), source->GetY());
    }
    return true;
}

bool cItem::Update(std::uint32_t, std::uint32_t)
{
    return true;
}

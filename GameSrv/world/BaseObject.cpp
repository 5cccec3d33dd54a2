/*
 * Supplies the shared defaults of a world object: position, target and ground height. The target
 * is kept as a key and looked up through the object manager on each request, so no pointer to it
 * is stored here.
 */
#include "GameSrv/world/BaseObject.h"

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/services/ServerLog.h"

cBaseObject::cBaseObject(std::uint8_t objectType) : mObjectKey{objectType, 0}
{
}

void cBaseObject::SetPosition(float x, float y)
{
    // A negative coordinate on either axis leaves both old values in place: (-1, 50) moves
    // nothing.
    if (x >= 0.0f && y >= 0.0f)
    {
        mX = x;
        mY = y;
    }
}

cBaseObject* cBaseObject::GetTarget()
{
    // Players resolve here too once the player registry exists; until then only monsters do.
    cObjectManager* objects = OBJECTMANAGER;
    if (objects == nullptr || mTargetKey.type != eOBJECTTYPE_MONSTER)
        return nullptr;
    return objects->GetMonster(mTargetKey.id);
}

bool cBaseObject::SetTarget(std::uint8_t type, std::uint32_t id)
{
    mTargetKey = {type, id};
    return true;
}

bool cBaseObject::GetStateDie()
{
    cServerLog::WriteLog("cBaseObject::GetStateDie call");
    return false;
}

float cBaseObject::GetHeight()
{
    // Stays 0 when there is no AI manager; the result of CalcHeight is not checked.
    float height = 0.0f;
    if (cAIManager* ai = AIMANAGER)
        ai->CalcHeight(GetMapIndex(), height, mX, mY);
    return height;
}

float GetContactDistance(cBaseObject* a, cBaseObject* b, float range)
{
    return (a != nullptr ? a->GetObjectRadius() : 0.0f) + range + (b != nullptr ? b->GetObjectRadius() : 0.0f);
}

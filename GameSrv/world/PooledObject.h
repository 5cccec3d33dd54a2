#pragma once
// The class-specific allocation of the world object kinds: a kind's objects come from the object manager's pool
// of that kind and go back to it. Any other size is refused (null, so the new-expression constructs nothing);
// a release of another size or of null is ignored.
#include <cstddef>

#include "GameSrv/world/ObjectManager.h"

template <class Kind>
class tPooledObject
{
public:
    static void* operator new(std::size_t size) noexcept
    {
        cObjectManager* objects = OBJECTMANAGER;
        if (size != sizeof(Kind) || objects == nullptr || objects->template Pool<Kind>() == nullptr)
            return nullptr;
        return objects->template Pool<Kind>()->Alloc();
    }
    static void operator delete(void* object, std::size_t size) noexcept
    {
        cObjectManager* objects = OBJECTMANAGER;
        if (object != nullptr && size == sizeof(Kind) && objects != nullptr && objects->template Pool<Kind>() != nullptr)
            objects->template Pool<Kind>()->Free(object);
    }
};

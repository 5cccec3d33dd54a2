#pragma once
// The world grid: cells, sight windows and the recipient lists of the broadcasts.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cBaseObject;
struct PerIoContext;

class cGridManager : public cSingleInstance<cGridManager>
{
public:
    cGridManager() = default;
    virtual ~cGridManager() = default;

    bool Init(int sightCode, std::uint32_t serverType);
    void Release();

    // Recipient lists of the broadcasts: the member indices (u32 each) appended to the list's buffer from its
    // offset, stopping before one would pass the buffer's end.
    void CollectAroundPlayers(cBaseObject* object, PerIoContext* list);
    void CollectAroundPlayersExcept(cBaseObject* object, PerIoContext* list);
    void CollectMapPlayers(cBaseObject* object, PerIoContext* list);
    void CollectMapPlayersExcept(cBaseObject* object, cBaseObject* other, PerIoContext* list);
    // The grid's step of the world update, last in every frame.
    void Process(std::uint64_t tick);
};

#define GRIDMANAGER cGridManager::GetInstance()

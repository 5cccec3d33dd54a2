#pragma once
// A monster (object type 3). Its initialisation, per-frame update, AI, combat, death and messages are not built
// yet: it takes its place from its regeneration entry, updates to nothing and is released at once after death.
#include <cstdint>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

class cMonster : public cBaseObject, public tPooledObject<cMonster>
{
public:
    cMonster() : cBaseObject(eOBJECTTYPE_MONSTER) {}

    // Map 0 takes the map of the regeneration entry.
    virtual bool Init(std::uint32_t id, std::uint32_t monsterIdx, std::uint32_t regenId, std::uint16_t map,
                      std::uint8_t zone);
    // The AI event of this frame.
    virtual std::uint32_t Update(std::uint32_t elapsed, std::uint32_t clock);
    // Called while dead in the death registry: true once it may be released; the monster then is back in the
    // monster registry, off the grid and queued for removal.
    virtual bool ReleaseCheck();
    std::int32_t GetClassIdx() override { return static_cast<std::int32_t>(mMonsterIdx); }

private:
    std::uint32_t mMonsterIdx = 0;
};

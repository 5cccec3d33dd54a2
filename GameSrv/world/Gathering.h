#pragma once
// A gathering point (object type 7): a point of a gathering kind placed on a map. The gathering itself, its yield
// and its respawn are not built yet.
#include <cstdint>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/PooledObject.h"

struct GatheringRecord;

class cGathering : public cBaseObject, public tPooledObject<cGathering>
{
public:
    cGathering() : cBaseObject(eOBJECTTYPE_GATHERING) {}

    // A pooled point made ready for a new life: false for an unknown kind or a position off the map (its side's
    // ends included).
    virtual bool Init(std::uint32_t id, std::uint32_t regenKey, std::uint32_t gatheringIdx, std::uint16_t map,
                      float x, float y, float direction, float value);
    virtual void Update(std::uint32_t, std::uint32_t) {}
    // Ends the point (0: without respawn); not built yet: does nothing so far.
    virtual void GatheringDie(std::uint8_t) {}

    std::uint32_t GetRegenKey() const { return mRegenKey; }
    const GatheringRecord* GetGatheringInfo() const { return mpGatheringInfo; }
    float GetDirection() override { return mDirection; }
    float GetValue() const { return mValue; }
    // The squared distance within which a player may gather.
    float GetReach() const { return mReach; }

private:
    std::uint32_t mRegenKey = 0;
    const GatheringRecord* mpGatheringInfo = nullptr;
    float mDirection = 0.0f;
    float mValue = 0.0f;
    float mReach = 0.0f;
};

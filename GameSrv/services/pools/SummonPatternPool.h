#pragma once
// The generation patterns a monster is running (summons of monsters, totems or gathering points), newest first.
#include <cstdint>

#include "GameSrv/services/pools/NodePool.h"

struct SummonPatternRecord : PerNode
{
    std::uint8_t kind;          // 3 monster, 6 totem, 7 gathering point
    std::uint32_t index;        // monster, totem or gathering index
    std::uint32_t patternId;    // generation pattern id
    std::uint32_t countPerStep;
    float baseX;                // the monster's position and angle when the pattern started
    float baseY;
    float baseAngle;
    std::uint32_t minDistance;  // each object of a step lands this far from the base point, or up to
    std::uint32_t maxDistance;
    std::uint32_t totemValue;   // handed to each totem a totem pattern places
    std::uint8_t step;          // the next step of the pattern
    std::uint64_t nextTime;     // when it is due, on the monster clock
};

class cSummonPatternPool : public cNodePool<SummonPatternRecord>, public cSingleInstance<cSummonPatternPool>
{
public:
    // A cleared record with the first four fields set, at the head of the owner's list; the caller fills the rest.
    SummonPatternRecord* Add(CountedNodeList& owner, std::uint8_t kind, std::uint32_t index,
                             std::uint32_t patternId, std::uint32_t countPerStep);
    // The record is cleared before it goes back; none does nothing.
    void Remove(CountedNodeList& owner, SummonPatternRecord* record);
};

#define SUMMONPATTERNPOOL cSummonPatternPool::GetInstance()

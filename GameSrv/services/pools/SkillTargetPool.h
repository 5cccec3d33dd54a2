#pragma once
// The targets one skill use has chosen, kept in the skill-use object's list. The skill rules add their hit
// entries to the record.
#include <cstdint>

#include "GameSrv/services/pools/NodePool.h"

struct SkillTargetRecord : PerNode
{
    std::uint32_t key;        // object key of the target
    std::uint8_t objectType;
    std::uint32_t detailCount; // hit entries written
};

class cSkillTargetPool : public cNodePool<SkillTargetRecord>, public cSingleInstance<cSkillTargetPool>
{
public:
    // A cleared record with the key set, at the head of the owner's list.
    SkillTargetRecord* Add(CountedNodeList& owner, std::uint32_t key);
    // The record is cleared before it goes back; none does nothing.
    void Remove(CountedNodeList& owner, SkillTargetRecord* record);
};

#define SKILLTARGETPOOL cSkillTargetPool::GetInstance()

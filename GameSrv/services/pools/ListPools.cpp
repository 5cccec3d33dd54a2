// The pools whose records live in their owner's list only, without a search tree.
#include "GameSrv/services/pools/SkillTargetPool.h"
#include "GameSrv/services/pools/SummonPatternPool.h"

// No search for the key comes first, so adding the same key twice makes two records. A caller that
// wants one per key must look through the list itself.
SkillTargetRecord* cSkillTargetPool::Add(CountedNodeList& owner, std::uint32_t key)
{
    SkillTargetRecord* record = TakeCleared();
    record->key = key;
    LinkToList(owner, record);
    return record;
}

// The owner must be the list the record was added to, since the list's head and count belong to
// it.
void cSkillTargetPool::Remove(CountedNodeList& owner, SkillTargetRecord* record)
{
    RemoveFromList(owner, record);
}

SummonPatternRecord* cSummonPatternPool::Add(CountedNodeList& owner, std::uint8_t kind, std::uint32_t index,
                                             std::uint32_t patternId, std::uint32_t countPerStep)
{
    // Taken cleared, so fields not assigned below do not carry over values from an earlier use.
    SummonPatternRecord* record = TakeCleared();
    record->kind = kind;
    record->index = index;
    record->patternId = patternId;
    record->countPerStep = countPerStep;
    LinkToList(owner, record);
    return record;
}

void cSummonPatternPool::Remove(CountedNodeList& owner, SummonPatternRecord* record)
{
    RemoveFromList(owner, record);
}

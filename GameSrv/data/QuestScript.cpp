#include "GameSrv/data/QuestScript.h"

#include "GameSrv/data/FindOwnedRecord.h"

bool cQuestScript::Init()
{
    Release();
    return true;
}

void cQuestScript::Release()
{
    mTriggers.clear();
}

bool cQuestScript::Insert(uint32_t questIdx, std::unique_ptr<sQuestTrigger> trigger)
{
    return trigger && mTriggers.try_emplace(questIdx, std::move(trigger)).second;
}

const sQuestTrigger* cQuestScript::GetTrigger(uint32_t questIdx) const
{
    return FindOwnedRecord(mTriggers, questIdx);
}

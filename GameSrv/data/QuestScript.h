#pragma once
// The quests' trigger records by quest index: the conditions a character must meet to accept a quest.
#include <cstdint>
#include <map>
#include <memory>

#include "GameSrv/data/QuestRecords.h"
#include "common/SingleInstance.h"

class cQuestScript : public cSingleInstance<cQuestScript>
{
public:
    using TriggerMap = std::map<uint32_t, std::unique_ptr<sQuestTrigger>>;

    cQuestScript() = default;
    virtual ~cQuestScript() = default;

    // Empties the container; the quest manager's load fills it.
    bool Init();
    void Release();
    // False for no record or a quest index already filed.
    bool Insert(uint32_t questIdx, std::unique_ptr<sQuestTrigger> trigger);

    const sQuestTrigger* GetTrigger(uint32_t questIdx) const;
    const TriggerMap& GetTriggerMap() const { return mTriggers; }

private:
    TriggerMap mTriggers;
};

#define QUESTSCRIPT cQuestScript::GetInstance()

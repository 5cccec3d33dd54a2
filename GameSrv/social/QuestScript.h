#pragma once
// The quest definitions by quest index.
// Not built yet: only the start and stop operations the game process calls and the quest's NPCs, which know
// no quest so far.
#include <cstdint>

#include "common/SingleInstance.h"

// The NPCs that give (0: any) and complete a quest.
struct QuestNpcs
{
    std::uint32_t giver;
    std::uint32_t completer;
};

class cQuestScript : public cSingleInstance<cQuestScript>
{
public:
    cQuestScript() = default;
    virtual ~cQuestScript() = default;

    bool Init();
    // False for a quest that is not defined.
    bool GetQuestNpcs(std::uint32_t questIdx, QuestNpcs& out) const;
};

#define QUESTSCRIPT cQuestScript::GetInstance()

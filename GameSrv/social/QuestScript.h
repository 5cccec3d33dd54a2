#pragma once
// The quest definitions by quest index.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include "common/SingleInstance.h"

class cQuestScript : public cSingleInstance<cQuestScript>
{
public:
    cQuestScript() = default;
    virtual ~cQuestScript() = default;

    bool Init();
};

#define QUESTSCRIPT cQuestScript::GetInstance()

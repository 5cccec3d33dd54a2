#include "GameSrv/social/QuestScript.h"

bool cQuestScript::Init()
{
    return true;
}

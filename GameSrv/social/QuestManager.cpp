#include "GameSrv/social/QuestManager.h"

bool cQuestManager::Init()
{
    return true;
}

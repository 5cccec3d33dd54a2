/*
 * Init succeeds without loading anything, and Process ignores both times.
 */
#include "GameSrv/social/QuestManager.h"

bool cQuestManager::Init()
{
    return true;
}

void cQuestManager::Process(std::uint32_t, std::uint32_t)
{
}

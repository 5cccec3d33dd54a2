#include "GameSrv/world/AIManager.h"

bool cAIManager::Init(std::uint32_t)
{
    return true;
}

void cAIManager::Release()
{
}

void cAIManager::Process(std::uint32_t, std::uint32_t)
{
}

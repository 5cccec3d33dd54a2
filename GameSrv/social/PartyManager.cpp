#include "GameSrv/social/PartyManager.h"

bool cPartyManager::Init(std::uint32_t)
{
    return true;
}

void cPartyManager::Process(std::uint32_t, std::uint32_t)
{
}

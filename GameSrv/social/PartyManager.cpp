#include "GameSrv/social/PartyManager.h"

bool cPartyManager::Init(std::uint32_t)
{
    return true;
}

#include "GameSrv/social/PartyManager.h"
#include "common/GameThreadCheck.h"

bool cPartyManager::Init(std::uint32_t)
{
    return true;
}

void cPartyManager::Process(std::uint32_t, std::uint32_t)
{
    AssertGameThread();
}

void cPartyManager::PartyGameIn(cPlayer*)
{
}

void cPartyManager::PartyMapIn(cPlayer*)
{
}

cParty* cPartyManager::FindParty(cPlayer*) const
{
    return nullptr;
}

void cParty::SendPartyChat(cPlayer*, const void*, std::uint32_t)
{
}

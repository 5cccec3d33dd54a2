#pragma once
// Parties of this server and their mirroring to the other world servers.
// Not built yet: only the operations the game process and the world grid call, which do nothing so far.
#include <cstdint>

#include "common/SingleInstance.h"

class cPlayer;

// One party; its talk relay is sent through it.
class cParty
{
public:
    // NM_CHAT 37 to the members on this server and the party-sync message to the other channels.
    void SendPartyChat(cPlayer* player, const void* body, std::uint32_t length);
};

class cPartyManager : public cSingleInstance<cPartyManager>
{
public:
    cPartyManager() = default;
    virtual ~cPartyManager() = default;

    bool Init(std::uint32_t serverType);
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
    // A player of a party entered the world: the party learns he is back.
    void PartyGameIn(cPlayer* player);
    // A player of a party entered a map: the members there learn of each other.
    void PartyMapIn(cPlayer* player);
    // The party of a player, none while parties are not built.
    cParty* FindParty(cPlayer* player) const;
};

#define PARTYMANAGER cPartyManager::GetInstance()

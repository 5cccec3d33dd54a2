#pragma once
// What the world, the player and the skills ask of the parties. The party manager answers: building it installs it.
#include <cstdint>

#include "common/SingleInstance.h"

class cParty;
class cPlayer;

class cPartyPort : public cSingleInstance<cPartyPort>
{
public:
    virtual cParty* FindParty(std::uint32_t partyIdx) const = 0;
    // The party the manager has the character in, 0 for none.
    virtual std::uint32_t PartyOf(std::uint32_t characterIdx) const = 0;
    // The player entered the game, then the map, on this channel.
    virtual void PartyGameIn(cPlayer* player) = 0;
    virtual void PartyMapIn(cPlayer* player) = 0;
    virtual void CancelInvite(std::uint32_t characterIdx) = 0;
    // The character took a new job: the other members connected here are told.
    virtual void SendJobChange(std::uint32_t characterIdx, std::uint16_t job) = 0;

protected:
    cPartyPort() = default;
    ~cPartyPort() = default;
};

#define PARTYPORT cPartyPort::GetInstance()

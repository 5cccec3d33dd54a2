#pragma once
// What the world, the player and the skills tell the guilds. The guild manager answers: building it installs it.
#include <cstdint>

#include "common/SingleInstance.h"

class cPlayer;

class cGuildPort : public cSingleInstance<cGuildPort>
{
public:
    virtual void GuildMapIn(cPlayer* player) = 0;
    // Drops the guild request the player asked or was asked.
    virtual void ClearRequest(cPlayer* player) = 0;
    // The character closed the guild storage window.
    virtual void DeleteGuildInvenUser(std::uint32_t guildIdx, std::uint32_t characterIdx) = 0;
    virtual void UpdateGuildExp(std::uint32_t guildIdx, std::uint32_t exp, float partyFactor) = 0;
    virtual void UpdateGuildFinance(std::uint32_t guildIdx, std::uint32_t money) = 0;

protected:
    cGuildPort() = default;
    ~cGuildPort() = default;
};

#define GUILDPORT cGuildPort::GetInstance()

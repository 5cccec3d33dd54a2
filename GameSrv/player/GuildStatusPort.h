#pragma once
// The status a member's guild skills add to him. The guild manager answers: building it installs it.
#include <cstdint>
#include <vector>

#include "GameSrv/player/PlayerStatus.h"
#include "common/SingleInstance.h"

// The member whose status the guild's skills add to.
struct GuildSkillWearer
{
    std::uint8_t level = 0; // on a PvP server the level before its cap
    std::uint32_t weaponKind = 0;
    std::uint16_t armourKinds = 0;
};

class cGuildStatusPort : public cSingleInstance<cGuildStatusPort>
{
public:
    // The adds of the guild's learned passive skills that reach the wearer; false when the guild is not held here.
    virtual bool GuildSkillAdds(std::uint32_t guildIdx, const GuildSkillWearer& wearer,
                                std::vector<StatusPlusAdd>& adds) = 0;

protected:
    cGuildStatusPort() = default;
    ~cGuildStatusPort() = default;
};

#define GUILDSTATUSPORT cGuildStatusPort::GetInstance()

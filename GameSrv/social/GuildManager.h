#pragma once
// Guilds of this server and their mirroring to the other world servers.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>
#include "common/SingleInstance.h"

class cGuildManager : public cSingleInstance<cGuildManager>
{
public:
    cGuildManager() = default;
    virtual ~cGuildManager() = default;

    bool Init();
    void Release();
    // Saves every guild to the game database (the end phase).
    void SaveAllDb();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
};

#define GUILDMANAGER cGuildManager::GetInstance()

#pragma once
// Guilds of this server and their mirroring to the other world servers.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include "common/SingleInstance.h"

class cGuildManager : public cSingleInstance<cGuildManager>
{
public:
    cGuildManager() = default;
    virtual ~cGuildManager() = default;

    bool Init();
    void Release();
};

#define GUILDMANAGER cGuildManager::GetInstance()

#pragma once
// The quest lists and the quest monsters of the players.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>
#include "common/SingleInstance.h"

class cQuestManager : public cSingleInstance<cQuestManager>
{
public:
    cQuestManager() = default;
    virtual ~cQuestManager() = default;

    bool Init();
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);
};

#define QUESTMANAGER cQuestManager::GetInstance()

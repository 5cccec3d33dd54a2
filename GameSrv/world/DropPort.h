#pragma once
// What a monster's death asks of the drops. The drop manager answers: building it installs it.
#include <cstdint>

#include "common/SingleInstance.h"

class cDropPort : public cSingleInstance<cDropPort>
{
public:
    // Money and experience by damage share, then the item drops for the owner (a player id) and his party (0 for
    // none).
    virtual void Drop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex) = 0;
    // After Drop: the quest items for the owner or his party members near the monster.
    virtual void QuestDrop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex) = 0;

protected:
    cDropPort() = default;
    ~cDropPort() = default;
};

#define DROPPORT cDropPort::GetInstance()

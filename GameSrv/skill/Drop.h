#pragma once
// Money and item drops: the drop tables, drop windows and drop counters.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include <cstdint>
#include "common/SingleInstance.h"

class cDrop : public cSingleInstance<cDrop>
{
public:
    cDrop() = default;
    virtual ~cDrop() = default;

    bool Init();
    void Release();
    // One world step of the game frame.
    void ProcessDrop(std::uint32_t frameTime, std::uint32_t accumTime);
    // A killed monster's loot for its receiver (a player id) and the receiver's party (0 for none): the money,
    // items and experience of the kill, then the quest items.
    virtual void Drop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex);
    virtual void QuestDrop(std::uint32_t monsterId, std::uint32_t ownerId, std::uint32_t partyIndex);
};

#define DROP cDrop::GetInstance()

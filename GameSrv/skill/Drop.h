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
};

#define DROP cDrop::GetInstance()

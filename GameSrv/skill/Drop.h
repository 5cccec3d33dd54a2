#pragma once
// Money and item drops: the drop tables, drop windows and drop counters.
// Not built yet: only the start and stop operations the game process calls, which do nothing so far.
#include "common/SingleInstance.h"

class cDrop : public cSingleInstance<cDrop>
{
public:
    cDrop() = default;
    virtual ~cDrop() = default;

    bool Init();
    void Release();
};

#define DROP cDrop::GetInstance()

#pragma once
// A room of the tutorial channel: a theme room that is kept when its last player leaves, its monsters and gathering
// points taken away and made again for the next new character.
#include "GameSrv/social/ThemeObject.h"

class cTutorialObject final : public cThemeObject
{
public:
    using cThemeObject::cThemeObject;

    bool Init(std::uint16_t roomId, std::uint8_t levelMode, bool withMonsters, std::uint64_t clock) override;

protected:
    void Emptied() override
    {
        ResetMonsters();
        Gatherings().Reset();
    }
};

/*
 * Builds the theme room first and marks it as a tutorial room on success.
 */
#include "GameSrv/social/TutorialObject.h"

bool cTutorialObject::Init(std::uint16_t roomId, std::uint8_t levelMode, bool withMonsters, std::uint64_t clock)
{
    if (!cThemeObject::Init(roomId, levelMode, withMonsters, clock))
        return false;
    SetTutorial();
    return true;
}

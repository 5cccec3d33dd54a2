#pragma once
// NM_TUTORIAL (category 24): leaving the tutorial. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

enum eTutorialProtocol : std::uint8_t
{
    NM_TUTORIAL_LEAVE_REQ = 0, // no body -> 1
    NM_TUTORIAL_LEAVE = 1,     // u32 code, 0 once the character left
};

enum class eTutorialLeaveResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    NotInTutorial = 2,
};

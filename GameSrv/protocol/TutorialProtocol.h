#pragma once
// NM_TUTORIAL (category 24): leaving the tutorial. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_TUTORIAL protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_TUTORIAL(X)                                                                                            \
    X(NM_TUTORIAL_LEAVE_REQ, 0) /* no body -> 1 */                                                                     \
    X(NM_TUTORIAL_LEAVE, 1) /* u32 code, 0 once the character left */
NYRA_PROTOCOL_ENUM(eTutorialProtocol, NYRA_NM_TUTORIAL);

enum class eTutorialLeaveResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    NotInTutorial = 2,
};

#pragma once
// NM_TUTORIAL (category 24): leaving the tutorial and standing up again in it. Shared by the server, its tests and
// the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_TUTORIAL protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_TUTORIAL(X)                                                                                            \
    X(NM_TUTORIAL_LEAVE_REQ, 0) /* no body -> 1 */                                                                     \
    X(NM_TUTORIAL_LEAVE, 1) /* u32 code, 0 once the character left */                                                  \
    X(NM_TUTORIAL_REVIVAL_REQ, 3) /* no body -> 4 */                                                                   \
    X(NM_TUTORIAL_REVIVAL, 4) /* MsgTutorialRevival; a refusal: u32 code */                                            \
    X(NM_TUTORIAL_REVIVAL_NOTICE, 5) /* MsgResurrectionNotice's fields, to the others in sight */
NYRA_PROTOCOL_ENUM(eTutorialProtocol, NYRA_NM_TUTORIAL);

enum class eTutorialRevivalResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
};

#pragma pack(push, 1)
// NM_TUTORIAL 4: the character stood up at the tutorial's start.
struct MsgTutorialRevival
{
    MsgHead head;
    std::uint32_t result;
    std::uint32_t hp;
    std::uint32_t maxHp;
    std::uint32_t mp;
    std::uint32_t maxMp;
    float x;
    float y;
};
static_assert(sizeof(MsgTutorialRevival) == 30);
#pragma pack(pop)

enum class eTutorialLeaveResult : std::uint32_t
{
    Done = 0,
    Refused = 1,
    NotInTutorial = 2,
};

#pragma once
// Category 16: totems as those around them see them. Shared by the server, its tests and the test kit.
#include <cstddef>
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_TOTEM protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_TOTEM(X)                                                                                               \
    X(NM_TOTEM_APPEAR, 0) /* MsgTotemAppear: placed, to those around it, or come into sight */                         \
    X(NM_TOTEM_REMOVE, 1) /* u32 totem id: gone, to those around it, or out of sight */
NYRA_PROTOCOL_ENUM(eTotemProtocol, NYRA_NM_TOTEM);

#pragma pack(push, 1)
struct MsgTotemAppear
{
    MsgHead head;
    std::uint32_t objectId;
    float x;
    float y;
    float direction;
    std::uint32_t trapId;
};
static_assert(sizeof(MsgTotemAppear) == 22);
static_assert(offsetof(MsgTotemAppear, trapId) == 18);
#pragma pack(pop)

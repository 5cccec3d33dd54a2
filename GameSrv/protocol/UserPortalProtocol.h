#pragma once
// NM_USERPORTAL (category 23): portals opened by players, as those around them see them, and their use. Shared by
// the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_USERPORTAL protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_USERPORTAL(X)                                                                                          \
    X(NM_USERPORTAL_APPEAR, 0) /* MsgUserPortalAppear, opened, to those around it */                                   \
    X(NM_USERPORTAL_REMOVE, 1) /* u32 portal id, closed, to those around it */                                         \
    X(NM_USERPORTAL_USE_REQ, 2) /* MsgUserPortalUseReq; a refusal: NM_PLAYER result 9 with eUserPortalResult */        \
    X(NM_USERPORTAL_SIGHT, 3) /* MsgUserPortalAppear, come into sight */                                               \
    X(NM_USERPORTAL_OUT, 4) /* u32 portal id, gone out of sight */
NYRA_PROTOCOL_ENUM(eUserPortalProtocol, NYRA_NM_USERPORTAL);

// What entering a portal comes to.
enum class eUserPortalResult : std::uint8_t
{
    Done = 0,
    Refused = 1, // a map change under way, a rejection, a busy state, or the point refused
    NoPlace = 2, // no usable destination, or a server kind without portals
    TooFar = 3,
    NotAdmitted = 4, // neither the owner nor in his party group
    NoPortal = 5,
};

#pragma pack(push, 1)
struct MsgUserPortalAppear
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t destination;
    std::uint32_t owner;
    float x;
    float y;
};
static_assert(sizeof(MsgUserPortalAppear) == 22);

struct MsgUserPortalUseReq
{
    MsgHead head;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgUserPortalUseReq) == 6);
#pragma pack(pop)

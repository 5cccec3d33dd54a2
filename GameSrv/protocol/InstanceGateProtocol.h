#pragma once
// The doors and portals of an instance (a death match or a room): category 22, sent by the server only (the doors
// standing closed), and NM_TELEPORTPORTAL (category 26, the portals inside the instance). Shared by the server, its
// tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// Category 22's protocol numbers, each once and in order (comments inside the list must be block comments).
#define NYRA_NM_OBSTRUCTION(X)                                                                                         \
    X(NM_OBSTRUCTION_LIST, 0) /* u8 n, n x u32 door id: the closed doors at map entry */                               \
    X(NM_OBSTRUCTION_CLOSE, 1) /* u32 door id */                                                                       \
    X(NM_OBSTRUCTION_OPEN, 2) /* u32 door id */
NYRA_PROTOCOL_ENUM(eObstructionProtocol, NYRA_NM_OBSTRUCTION);

// NM_TELEPORTPORTAL's protocol numbers.
#define NYRA_NM_TELEPORTPORTAL(X)                                                                                      \
    X(NM_TELEPORTPORTAL_LIST, 0) /* u8 n, n x u32 entry id: the open teleport portals */                               \
    X(NM_TELEPORTPORTAL_OPENED, 1) /* u32 entry id */                                                                  \
    X(NM_TELEPORTPORTAL_USE_REQ, 2) /* u32 entry id -> 3 */                                                            \
    X(NM_TELEPORTPORTAL_USE, 3) /* u32 code, f32 x, f32 y */                                                           \
    X(NM_TELEPORTPORTAL_MOVED, 4) /* u32 character id, f32 x, f32 y: to the others in sight */                         \
    X(NM_TELEPORTPORTAL_CALL_LIST, 5) /* u8 n, n x u32 entry id: the open call portals */                              \
    X(NM_TELEPORTPORTAL_CALL_OPENED, 6) /* u32 entry id */
NYRA_PROTOCOL_ENUM(eTeleportPortalProtocol, NYRA_NM_TELEPORTPORTAL);

// The most ids one door or portal list carries.
inline constexpr std::uint32_t GATE_LIST_LIMIT = 255;

// The code of NM_TELEPORTPORTAL 3.
enum class eTeleportPortalResult : std::uint32_t
{
    Done = 0,
    OutOfReach = 1,  // the player stands too far from the portal
    NotReady = 2,    // the player rejects requests or may not turn idle
    NoRoom = 100,    // on a room server, the player is in no room
    Closed = 101,    // no portal of the instance is open yet
    NoEntry = 102,   // no such open portal, no landing point or no walkable one
    OtherMap = 103,  // the portal leads off the instance's map
    NoMatch = 104,   // on a PvP server, the player is in no match
    NotInstanced = 105, // a field server has no such portals
};

#pragma pack(push, 1)
// Category 22 protocols 1 and 2; NM_TELEPORTPORTAL 1, 2 and 6: one id.
struct MsgGateId
{
    MsgHead head;
    std::uint32_t id;
};
static_assert(sizeof(MsgGateId) == 6);

// NM_TELEPORTPORTAL 3: the code and where the player stands after the attempt.
struct MsgTeleportPortalUse
{
    MsgHead head;
    std::uint32_t code;
    float x;
    float y;
};
static_assert(sizeof(MsgTeleportPortalUse) == 14);

// NM_TELEPORTPORTAL 4: a player seen landing.
struct MsgTeleportPortalMoved
{
    MsgHead head;
    std::uint32_t characterIdx;
    float x;
    float y;
};
static_assert(sizeof(MsgTeleportPortalMoved) == 14);
#pragma pack(pop)

#pragma once
// NM_GATHERING (category 18): gathering points as those around them see them, and the gathering at them. Shared by
// the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_GATHERING protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_GATHERING(X)                                                                                           \
    X(NM_GATHERING_APPEAR, 0) /* MsgGatheringAppear, placed, to those around it */                                     \
    X(NM_GATHERING_REMOVE, 1) /* MsgGatheringId, used up, to those around it */                                        \
    X(NM_GATHERING_START_REQ, 2) /* MsgGatheringStartReq */                                                            \
    X(NM_GATHERING_START_RESULT, 3) /* MsgResult with eGatheringResult, to the gatherer */                             \
    X(NM_GATHERING_STARTED, 4) /* MsgGatheringStarted, to those around the gatherer, himself left out */               \
    X(NM_GATHERING_CANCEL_REQ, 5) /* MsgHead */                                                                        \
    X(NM_GATHERING_CANCELLED, 6) /* MsgHead, to the gatherer who cancelled */                                          \
    X(NM_GATHERING_STOPPED, 7) /* MsgGatheringPlayer, to those around the point */                                     \
    X(NM_GATHERING_WON, 8) /* MsgGatheringEnd, to those around the winner */                                           \
    X(NM_GATHERING_LOST, 9) /* MsgGatheringEnd, to those around each other gatherer */                                 \
    X(NM_GATHERING_SIGHT, 10) /* MsgGatheringAppear, come into sight */                                               \
    X(NM_GATHERING_OUT, 11) /* MsgGatheringId, gone out of sight */                                                    \
    X(NM_GATHERING_APPEAR_FLAG, 12) /* MsgGatheringAppearFlag, a match's point placed, to those around it */           \
    X(NM_GATHERING_SIGHT_STATE, 13) /* MsgGatheringAppearFlag, a match's point come into sight */
NYRA_PROTOCOL_ENUM(eGatheringProtocol, NYRA_NM_GATHERING);

// The answer to a start (NM_GATHERING 3).
enum class eGatheringResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // an unknown point or kind, asleep or stunned, or a state that cannot gather
    Level = 2,
    Item = 3,       // the required item is not in the bag
    Completed = 4,  // the point's quest duty needs no more
    MakeSkill = 5,  // the point's make skill is not held
    Distance = 6,   // farther than the point's reach
    Influence = 7,  // the required influence is not on the gatherer
    MakeSkillLevel = 9,
    Exchange = 10,  // in an item exchange
};

#pragma pack(push, 1)
struct MsgGatheringAppear
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t gatheringIdx;
    float x;
    float y;
    float direction;
    std::uint32_t value;
};
static_assert(sizeof(MsgGatheringAppear) == 26);

// A match's point with its flag: placed (NM_GATHERING 12) or come into sight (13, the flag it was placed with).
struct MsgGatheringAppearFlag
{
    MsgGatheringAppear appear;
    std::uint8_t flag;
};
static_assert(sizeof(MsgGatheringAppearFlag) == 27);

struct MsgGatheringId
{
    MsgHead head;
    std::uint32_t objectId;
};
static_assert(sizeof(MsgGatheringId) == 6);

using MsgGatheringStartReq = MsgGatheringId;

struct MsgGatheringStarted
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t gatheringIdx;
    std::uint32_t characterIdx;
};
static_assert(sizeof(MsgGatheringStarted) == 14);

struct MsgGatheringPlayer
{
    MsgHead head;
    std::uint32_t characterIdx;
};
static_assert(sizeof(MsgGatheringPlayer) == 6);

struct MsgGatheringEnd
{
    MsgHead head;
    std::uint32_t objectId;
    std::uint32_t characterIdx;
};
static_assert(sizeof(MsgGatheringEnd) == 10);
#pragma pack(pop)

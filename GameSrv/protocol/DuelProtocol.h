#pragma once
// NM_DUEL (category 13): a challenge between two players, its answer, the countdown, the fight in the arena and its
// end as the duellists and the map are told it. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_DUEL protocol numbers, each once and in order: the enum and its check that no two rows share a number are
// made from this list (comments inside it must be block comments).
#define NYRA_NM_DUEL(X)                                                                                                \
    X(NM_DUEL_REQ, 0) /* MsgDuelReq */                                                                                 \
    X(NM_DUEL_ASKED, 1) /* MsgResult with eDuelRequestResult to the challenger, MsgDuelAsked to the challenged */     \
    X(NM_DUEL_ANSWER_REQ, 2) /* MsgDuelAnswerReq */                                                                    \
    X(NM_DUEL_START, 3) /* MsgDuelStart to both duellists, or a failed challenge's code */                            \
    X(NM_DUEL_NOTICE, 4) /* MsgDuelPair, to those in sight of either duellist */                                       \
    X(NM_DUEL_FIGHT, 5) /* MsgHead, the countdown is over */                                                           \
    X(NM_DUEL_GIVEUP_REQ, 6) /* MsgHead */                                                                             \
    X(NM_DUEL_OUTSIDE, 7) /* MsgHead, the duellist left the arena */                                                   \
    X(NM_DUEL_INSIDE, 8) /* MsgHead, the duellist is back in the arena */                                              \
    X(NM_DUEL_WON, 9) /* MsgDuelResult, to the winner */                                                               \
    X(NM_DUEL_LOST, 10) /* MsgDuelResult, to the loser */                                                              \
    X(NM_DUEL_RESULT, 11) /* MsgDuelResult, to the challenger's map, the challenged left out */
NYRA_PROTOCOL_ENUM(eDuelProtocol, NYRA_NM_DUEL);

// The answer to a challenge (NM_DUEL 1 to the challenger).
enum class eDuelRequestResult : std::uint32_t
{
    Allowed = 0,
    Refused = 1,       // a side missing, dead, hidden, busy, in a room, too far, or already duelling
    TargetRefuses = 2, // the target's option refuses duels
};

// The code of NM_DUEL 3.
enum class eDuelStartCode : std::uint32_t
{
    Started = 0,
    Failed = 1,         // to the challenged when the duel could not start, to the challenger of a cancelled one
    Refused = 2,        // to the challenger: the challenge came to nothing
    Cancelled = 3,      // to the challenged: the challenger left
};

// The option bit by which a character refuses every challenge.
inline constexpr std::uint32_t OPTION_REFUSE_DUEL = 0x10;

#pragma pack(push, 1)
struct MsgDuelReq
{
    MsgHead head;
    std::uint32_t targetIdx;
};
static_assert(sizeof(MsgDuelReq) == 6);

// NM_DUEL 1 to the challenged player.
struct MsgDuelAsked
{
    MsgHead head;
    std::uint32_t code; // 0
    std::uint32_t challengerIdx;
};
static_assert(sizeof(MsgDuelAsked) == 10);

struct MsgDuelAnswerReq
{
    MsgHead head;
    std::uint8_t answer; // 0 refuses, any other accepts
};
static_assert(sizeof(MsgDuelAnswerReq) == 3);

// NM_DUEL 3: the other duellist and the arena's centre (a failure leaves the centre 0).
struct MsgDuelStart
{
    MsgHead head;
    std::uint32_t code;
    std::uint32_t otherIdx;
    float centreX;
    float centreY;
};
static_assert(sizeof(MsgDuelStart) == 18);

// NM_DUEL 4: the challenger and the challenged.
struct MsgDuelPair
{
    MsgHead head;
    std::uint32_t challengerIdx;
    std::uint32_t challengedIdx;
};
static_assert(sizeof(MsgDuelPair) == 10);

// NM_DUEL 9, 10 and 11.
struct MsgDuelResult
{
    MsgHead head;
    std::uint32_t winnerIdx;
    char16_t winnerName[CHARACTER_NAME_UNITS];
    std::uint32_t loserIdx;
    char16_t loserName[CHARACTER_NAME_UNITS];
    std::uint16_t winnerStreak; // the winner's wins in a row, this one included
};
static_assert(sizeof(MsgDuelResult) == 80);
#pragma pack(pop)

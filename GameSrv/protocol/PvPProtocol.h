#pragma once
// NM_PVP (category 15): the messages of the world server's PvP code so far (the bracket notice, the match invitation
// and the registration for it). Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/protocol/ClientProtocol.h"

// The NM_PVP protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_PVP(X)                                                                                                 \
    X(NM_PVP_NOTICE, 0)                                                                                                \
    X(NM_PVP_INVITE, 1)                                                                                                \
    X(NM_PVP_READY_REQ, 2)                                                                                             \
    X(NM_PVP_READY_ACK, 3)                                                                                             \
    X(NM_PVP_READY_CANCEL_REQ, 4)                                                                                      \
    X(NM_PVP_READY_CANCEL_ACK, 5)                                                                                      \
    X(NM_PVP_READY_CLOSED, 6)                                                                                          \
    X(NM_PVP_CHARACTER, 7)                                                                                             \
    X(NM_PVP_BACK_TO_FIELD, 24)                                                                                        \
    X(NM_PVP_POINT_LOST, 41)                                                                                           \
    X(NM_PVP_POINT_WON, 42)
NYRA_PROTOCOL_ENUM(ePvPProtocol, NYRA_NM_PVP);

#pragma pack(push, 1)
// NM_PVP 0: a notice to the players of a level bracket.
struct MsgPvPNotice
{
    MsgHead head;
    std::uint16_t value;
    std::uint8_t code;
};
static_assert(sizeof(MsgPvPNotice) == 5);

// NM_PVP 1: an invitation to a PvP map for a level range, to be answered within `answerMs`.
struct MsgPvPInvite
{
    MsgHead head;
    std::uint16_t pvpMap;
    std::uint8_t lowestLevel;
    std::uint8_t highestLevel;
    std::uint32_t answerMs;
};
static_assert(sizeof(MsgPvPInvite) == 10);

// NM_PVP 41 and 42: the points a field-PvP death took or a kill gave, at the local hour and minute, against the
// opponent's job.
struct MsgPvPPoint
{
    MsgHead head;
    std::uint32_t hour;
    std::uint32_t minute;
    std::uint32_t opponentJob;
    std::uint32_t points;
};
static_assert(sizeof(MsgPvPPoint) == 18);

// NM_PVP 3 and 5: the registration's and the withdrawal's result (0 done).
enum class ePvPReadyResult : std::uint32_t
{
    Done = 0,
    Refused = 1, // no open registration, a level outside the bracket, or the database refused
};

// NM_PVP 7's result to a registered player whom the draw left out (on a PvP server the same protocol carries the
// character record at entry).
inline constexpr std::uint32_t PVP_NOT_CHOSEN = 99;
#pragma pack(pop)

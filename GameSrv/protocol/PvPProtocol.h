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
    X(NM_PVP_TEAM_LIST, 8) /* u8 on team 0, u8 n, n x {u32 id, name} */                                                \
    X(NM_PVP_TEAM_JOINED, 9) /* u32 id, name */                                                                        \
    X(NM_PVP_TEAM_LEFT, 10) /* u32 id */                                                                               \
    X(NM_PVP_WAIT_TIME, 11) /* u32 ms to the fight */                                                                  \
    X(NM_PVP_READY, 12)                                                                                                \
    X(NM_PVP_CANCELLED, 13)                                                                                            \
    X(NM_PVP_FIGHT_TIME, 14) /* u32 ms of fight left */                                                                \
    X(NM_PVP_KILL_SCORE, 15)                                                                                           \
    X(NM_PVP_MARKED, 16) /* u32 new marked player */                                                                   \
    X(NM_PVP_MARK_LOST, 17) /* u32 the team's killed marked player */                                                  \
    X(NM_PVP_MARK_KILLER, 18) /* u32 killer */                                                                         \
    X(NM_PVP_RESURRECTION_REQ, 19)                                                                                     \
    X(NM_PVP_WON, 20)                                                                                                  \
    X(NM_PVP_LOST, 21)                                                                                                 \
    X(NM_PVP_LEAVE_REQ, 22)                                                                                            \
    X(NM_PVP_MATCH_END, 23)                                                                                            \
    X(NM_PVP_BACK_TO_FIELD, 24)                                                                                        \
    X(NM_PVP_FLAG_SCORED, 25) /* to the other team */                                                                  \
    X(NM_PVP_FLAG_KILL, 26)                                                                                            \
    X(NM_PVP_FLAG, 27)                                                                                                 \
    X(NM_PVP_FLAG_POS, 28)                                                                                             \
    X(NM_PVP_HOIST, 29)                                                                                                \
    X(NM_PVP_KICK_VOTE_REQ, 30) /* name -> 31 */                                                                       \
    X(NM_PVP_KICK_VOTE, 31) /* u32 code */                                                                             \
    X(NM_PVP_KICK_VOTED, 32) /* voter name */                                                                          \
    X(NM_PVP_KICKED_NOTICE, 33) /* target name */                                                                      \
    X(NM_PVP_KICKED, 34)                                                                                               \
    X(NM_PVP_STONE, 35)                                                                                                \
    X(NM_PVP_STONE_HP, 36) /* u32 hit points: to the stone's team */                                                   \
    X(NM_PVP_STONE_DESTROYED, 37)                                                                                      \
    X(NM_PVP_FLAG_DROPPED, 38) /* u32 former holder: to his team */                                                    \
    X(NM_PVP_FLAG_PLANTED, 39) /* to the scoring team */                                                               \
    X(NM_PVP_MAP_RESURRECTION_REQ, 40)                                                                                 \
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

// A name in the match messages: UTF-16, NUL-terminated within its slot.
using PvPName = char16_t[CHARACTER_NAME_UNITS];

// NM_PVP 10, 11, 14, 16, 17, 18, 36: one u32 (a player id or a time in ms).
struct MsgPvPValue
{
    MsgHead head;
    std::uint32_t value;
};
static_assert(sizeof(MsgPvPValue) == 6);

// NM_PVP 9 and the entries of 8: a member and his name.
struct PvPMemberEntry
{
    std::uint32_t id;
    PvPName name;
};
static_assert(sizeof(PvPMemberEntry) == 38);

// NM_PVP 30 (the team-mate voted against), 32 (the voter) and 33 (the kicked): a name.
struct MsgPvPName
{
    MsgHead head;
    PvPName name;
};
static_assert(sizeof(MsgPvPName) == 36);

// NM_PVP 15: a kill scored, told to each of the two teams with its own side.
struct MsgPvPKillScore
{
    MsgHead head;
    std::uint8_t killerTeam;
    std::uint32_t teamScore;
    std::uint32_t points;
    std::uint32_t playerId;
    std::uint32_t count; // the killer's kills and marked kills, the victim's deaths
};
static_assert(sizeof(MsgPvPKillScore) == 19);

// NM_PVP 35: a team's stone stands.
struct MsgPvPStone
{
    MsgHead head;
    std::uint8_t team;
    std::uint32_t maxHp;
    float x;
    float y;
};
static_assert(sizeof(MsgPvPStone) == 15);

// NM_PVP 37: a stone destroyed gave the other team its points.
struct MsgPvPStoneDestroyed
{
    MsgHead head;
    std::uint8_t team; // the team that gained them
    std::uint32_t teamScore;
    std::uint32_t killerId;
};
static_assert(sizeof(MsgPvPStoneDestroyed) == 11);

// NM_PVP 25: a flag planted on a hoist (1 to 7 team 0's, 8 to 14 team 1's), told to the other team.
struct MsgPvPFlagScored
{
    MsgHead head;
    std::uint32_t flag;
    std::uint32_t hoist;
    std::uint8_t team; // the scoring team
    std::uint32_t teamScore;
};
static_assert(sizeof(MsgPvPFlagScored) == 15);

// NM_PVP 39: the same to the scoring team, with the player who planted it.
struct MsgPvPFlagPlanted
{
    MsgPvPFlagScored scored;
    std::uint32_t planterId;
};
static_assert(sizeof(MsgPvPFlagPlanted) == 19);

// NM_PVP 26: a kill in the flag mode, told to each of the two teams with its own side.
struct MsgPvPFlagKill
{
    MsgHead head;
    std::uint8_t killerTeam;
    std::uint32_t playerId;
    std::uint32_t count; // the killer's kills, the victim's deaths
};
static_assert(sizeof(MsgPvPFlagKill) == 11);

// NM_PVP 27: a flag appeared, was picked up or fell; its position follows in 28.
struct MsgPvPFlag
{
    MsgHead head;
    std::uint32_t flag;
    std::uint32_t holderId; // 0 on the ground
    float x;                // always 0
    float y;
    std::uint8_t appeared; // 1 for a new flag
};
static_assert(sizeof(MsgPvPFlag) == 19);

// NM_PVP 28 (a flag's position, to the teams other than its holder's) and 29 (a hoist placed, to all).
struct MsgPvPFlagPlace
{
    MsgHead head;
    std::uint32_t number;
    float x;
    float y;
};
static_assert(sizeof(MsgPvPFlagPlace) == 14);

// The head of NM_PVP 20 and 21, followed by `count` x {u32 player id, u32 score}.
struct MsgPvPResultHead
{
    MsgHead head;
    std::uint8_t kind;
    std::uint32_t forcePoints;
    std::uint32_t money;
    std::uint32_t sxp;
    std::uint32_t exp;
    std::uint32_t count;
};
static_assert(sizeof(MsgPvPResultHead) == 23);

// How a match was decided (NM_PVP 20 and 21).
enum class ePvPWinKind : std::uint8_t
{
    TargetScore = 0,
    HigherScore = 1,
    MarksLost = 2, // equal scores: team 0 when it lost more marked players
    FirstScorer = 3,
    MoreKills = 4,
    Random = 5,
    FirstCapture = 6, // equal flag scores: the team that planted first
    Forfeit = 8,
};

// The codes of a kick vote (NM_PVP 31).
enum class ePvPKickResult : std::uint32_t
{
    Done = 0,
    Refused = 1,   // no such team-mate here, no match, or the fight is over
    OtherTeam = 2,
    Repeated = 3,
};
#pragma pack(pop)

#pragma once
// The movement messages of category NM_PLAYER: the client's move and stop requests, the answers to the mover
// and the notices to the players in sight. Shared by the server, its tests and the test kit.
#include <cstdint>

#include "GameSrv/core/ClientMessages.h"
#include "GameSrv/world/ObjectKey.h"

inline constexpr std::uint8_t NM_PLAYER_MOVE_REQ = 10;
inline constexpr std::uint8_t NM_PLAYER_MOVE_REFUSED = 11;
inline constexpr std::uint8_t NM_PLAYER_TARGET_MOVE_REQ = 13;
inline constexpr std::uint8_t NM_PLAYER_TARGET_MOVE_REFUSED = 14;
inline constexpr std::uint8_t NM_PLAYER_TARGET_MOVE = 15;
inline constexpr std::uint8_t NM_PLAYER_STOP_REQ = 16;
inline constexpr std::uint8_t NM_PLAYER_MOVE2_REQ = 19;
inline constexpr std::uint8_t NM_PLAYER_MOVE2_REFUSED = 20;
inline constexpr std::uint8_t NM_PLAYER_STOP2_REQ = 21;
inline constexpr std::uint8_t NM_PLAYER_STOP3_REQ = 24;
inline constexpr std::uint8_t NM_PLAYER_STOP4_REQ = 27;
inline constexpr std::uint8_t NM_PLAYER_MOVE_BACK = 124;
inline constexpr std::uint8_t NM_PLAYEREXT_RUSH_STOP = 19;

#pragma pack(push, 1)
// NM_PLAYER 10 and 19: from the client's position to a destination, with the client's move count.
struct MsgPlayerMoveReq
{
    MsgHead head;
    float clientX;
    float clientY;
    float destX;
    float destY;
    std::uint32_t clientCount;
};
static_assert(sizeof(MsgPlayerMoveReq) == 22);

// NM_PLAYER 13: a move that stops within range of a target point or object.
struct MsgPlayerTargetMoveReq
{
    MsgHead head;
    float range;
    float clientX;
    float clientY;
    float pointX;
    float pointY;
    float destX;
    float destY;
    ObjectKey target;
    std::uint32_t clientCount;
};
static_assert(sizeof(MsgPlayerTargetMoveReq) == 39);

// NM_PLAYER 16, 21, 24 and 27: the client stopped at a position.
struct MsgPlayerStopReq
{
    MsgHead head;
    float x;
    float y;
    std::uint32_t clientCount;
};
static_assert(sizeof(MsgPlayerStopReq) == 14);

// NM_PLAYER 11, 14, 17, 20, 22, 25 and 28: the position the server kept, to the mover.
struct MsgPlayerPosition
{
    MsgHead head;
    float x;
    float y;
};
static_assert(sizeof(MsgPlayerPosition) == 10);

// NM_PLAYER 18, 23, 26, 29 and 124, NM_PLAYEREXT 19: a character stands at a position, to the others.
struct MsgPlayerStand
{
    MsgHead head;
    std::uint32_t objectId;
    float x;
    float y;
};
static_assert(sizeof(MsgPlayerStand) == 14);

// NM_PLAYER 15: a character walks toward a target, to the others.
struct MsgPlayerTargetMove
{
    MsgHead head;
    std::uint32_t objectId;
    float destX;
    float destY;
    std::uint16_t moveSpeed;
    float range;
    float pointX;
    float pointY;
    ObjectKey target;
};
static_assert(sizeof(MsgPlayerTargetMove) == 33);
#pragma pack(pop)

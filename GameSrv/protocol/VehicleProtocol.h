#pragma once
// NM_PLAYER 104: the vehicle a player rides, told to everyone in sight of him (MsgPlayerWordPair: object id, the
// vehicle; 0 when he got off).
#include <cstdint>

#include "GameSrv/protocol/PlayerProtocol.h"

inline constexpr std::uint8_t NM_PLAYER_VEHICLE = 104;

#pragma once
// The frame the database results share: a handler's error values turned into a log line and a close, and the way
// from a server result back to the connection that posted it.
#include <cstdint>
#include <functional>

#include "GameSrv/core/database/ResultFault.h"

struct PerIoContext;
struct PerSocketContext;
class cGameProcess;
class cPlayer;

// Runs a case body that hands the result to a player's handler. The fault it returns (a failed request's code,
// the item record that did not fit, a procedure's return value) gives one log line naming the code and the
// character, and closes the connection; true when the body applied the result.
bool RunPlayerResult(cGameProcess& game, PerSocketContext* connection, const char* codeName,
                     std::uint32_t characterIdx, const std::function<PlayerResult()>& body);

// For a server result: the connection that posted the request, while it still serves the character's player (in
// `player`); null, and no player, when that connection has gone.
PerSocketContext* PostingConnection(cGameProcess& game, const PerIoContext& context, std::uint32_t characterIdx,
                                    cPlayer*& player);

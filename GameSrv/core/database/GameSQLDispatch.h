#pragma once
// The frame the database results share: a handler's error values turned into a log line and a close.
#include <cstdint>
#include <functional>

#include "GameSrv/services/ResultFault.h"

struct PerSocketContext;
class cGameProcess;

// Runs a case body that hands the result to a player's handler. The fault it returns (a failed request's code,
// the item record that did not fit, a procedure's return value) gives one log line naming the code and the
// character, and closes the connection; true when the body applied the result.
bool RunPlayerResult(cGameProcess& game, PerSocketContext* connection, const char* codeName,
                     std::uint32_t characterIdx, const std::function<PlayerResult()>& body);

#pragma once
// The database-result dispatcher's tables and frames, shared by its cases: which codes are server-level, which
// session bit marks a code as in flight, and the frame that turns a handler's error values into a log line and a
// close.
#include <cstdint>
#include <functional>

#include "GameSrv/core/ResultFault.h"

struct clientInfo;
struct PerSocketContext;
class cGameProcess;

// A result that does not belong to a connection: the completion key is not looked at.
bool IsServerLevelResult(std::uint32_t code);

// For a code whose request is marked in flight in the session (commonDb, gameInDb): false when its bit is clear
// (a late or repeated answer, to be dropped); otherwise the bit is cleared. True for a code without a bit.
bool TakeInFlightBit(clientInfo& session, std::uint32_t code);

// Runs a case body that hands the result to a player's handler. The fault it returns (a failed request's code,
// the item record that did not fit, a procedure's return value) gives one log line naming the code and the
// character, and closes the connection; true when the body applied the result.
bool RunPlayerResult(cGameProcess& game, PerSocketContext* connection, const char* codeName,
                     std::uint32_t characterIdx, const std::function<PlayerResult()>& body);

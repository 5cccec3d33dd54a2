#pragma once
// The frame the database results share: a handler's error values turned into a log line and a close.
#include <cstdint>
#include <functional>

struct PerSocketContext;
class cGameProcess;

// Runs a case body that hands the result to a player's handler. The error values the handler throws (an
// unsigned long error code, the TB_INVENTORY record that did not fit, a long procedure return) each give one log
// line naming the code and the character, and close the connection; true when the body ran through.
bool RunPlayerResult(cGameProcess& game, PerSocketContext* connection, const char* codeName,
                     std::uint32_t characterIdx, const std::function<void()>& body);

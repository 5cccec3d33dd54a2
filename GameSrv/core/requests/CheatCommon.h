#pragma once
// What the game master's commands share: the name a command carries (cut to 16 characters), the character it
// names, the moves of a character on his map or to another, the name replies and the line every command logs.
#include <cstdint>

#include "GameSrv/core/requests/HandlerTable.h"
#include "GameSrv/protocol/ClientProtocol.h"

class cGameProcess;
class cPlayer;

// A request's name field with its 17th unit forced to 0; the dispatcher has checked that the frame holds it.
struct CheatName16
{
    explicit CheatName16(const char16_t (&field)[CHARACTER_NAME_UNITS]);
    char16_t units[CHARACTER_NAME_UNITS];
};

// The character of this world with the (cut) name; null when none is here.
cPlayer* CheatTargetByName(const char16_t (&field)[CHARACTER_NAME_UNITS]);

// The character stands at once at (x, y) of his map, with no path left: NM_CHEAT 24 to everyone in his sight, or
// to him alone while he is hidden.
void CheatPlace(cPlayer& player, float x, float y);
// The same on his own map; another map goes through the game master's map change, whose refusal is answered to
// the requester with NM_PLAYER 9 u32 1.
void CheatMoveTo(cGameProcess& game, const ClientRequest& request, cPlayer& player, std::uint16_t map, float x,
                 float y);
// A name reply on `protocol`: the code and the name as the command used it (cut to 16 characters).
void SendCheatNameReply(cGameProcess& game, const ClientRequest& request, std::uint8_t protocol, std::uint32_t code,
                        const char16_t (&field)[CHARACTER_NAME_UNITS]);

// One line per game master's command that passed the gate: its protocol, the game master's character and the
// character it acts on (the game master himself when it names nobody, 0 when the named one is not here).
void LogCheatCommand(const ClientRequest& request);

// The rows of the commands on a named character (CheatTargetRequests.cpp) and of the job and timed events
// (CheatEventRequests.cpp); AddCheatHandlers adds them with its own.
[[nodiscard]] bool AddCheatTargetHandlers(cHandlerTable& table, std::string& error);
[[nodiscard]] bool AddCheatEventHandlers(cHandlerTable& table, std::string& error);

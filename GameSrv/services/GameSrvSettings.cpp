/*
 * Defines the process-wide settings and gives the log the address of one console option, so later
 * changes to it take effect without another call.
 */
#include "GameSrv/services/GameSrvSettings.h"

#include "GameSrv/services/ServerLog.h"

std::string SERVICE_NAME = DEFAULT_SERVICE_NAME;
std::uint16_t LOGIN_PORT = DEFAULT_LOGIN_PORT;
std::uint16_t GAME_PORT = DEFAULT_GAME_PORT;
std::uint16_t LOG_PORT = DEFAULT_LOG_PORT;
ConsoleOptions OPTIONS;
// The log lines echo on the console under "-EVENT".
namespace
{
// The comma expression makes static initialisation run EchoFrom; the constant's value is just
// true.
const bool gLogEcho = (cServerLog::EchoFrom(&OPTIONS.event), true);
} // namespace

void ResetGameSrvSettings()
{
    SERVICE_NAME = DEFAULT_SERVICE_NAME;
    LOGIN_PORT = DEFAULT_LOGIN_PORT;
    GAME_PORT = DEFAULT_GAME_PORT;
    LOG_PORT = DEFAULT_LOG_PORT;
    OPTIONS = ConsoleOptions{};
}

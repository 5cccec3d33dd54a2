/*
 * Sets up the link's sender with two destination ports and one origin port; destruction stops it
 * without the 50 ms pause.
 */
#include "LogDemon/LogSender.h"

#include <chrono>
#include <thread>

cLogSender::cLogSender(std::uint16_t loginPort, std::uint16_t gamePort, std::uint16_t logPort)
    : cSender({loginPort, gamePort}, logPort)
{
}

cLogSender::~cLogSender()
{
    cSender::Shutdown(~0u);
}

void cLogSender::Shutdown(std::uint32_t waitMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cSender::Shutdown(waitMs);
}

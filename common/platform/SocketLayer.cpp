/*
 * Changes SIGPIPE's disposition, which the whole process shares, across all threads.
 */
#include "common/platform/SocketLayer.h"

#include <csignal>

void StartSocketLayer()
{
    std::signal(SIGPIPE, SIG_IGN);
}

/*
 * Prints the console trace with printf under two separate switches that are read on each call:
 * OPTIONS.verbose lets through the general text, connection and failure lines, OPTIONS.packet the
 * line per client message. Clock-stamped lines take their time from one helper; connection lines
 * share another and carry no time. No method touches object state, and only TraceCallback takes
 * the game lock it is handed.
 */
#include "GameSrv/services/Verbose.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "GameSrv/services/GameSrvSettings.h"
#include "common/IoContextPool.h"
#include "common/net/SocketContextPool.h"

namespace
{
struct LocalTime
{
    std::tm tm;
    int milliseconds;
};

LocalTime Now()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalTime local{};
    // localtime_r fills the caller's own struct, so threads that print at once share no static
    // buffer.
    localtime_r(&seconds, &local.tm);
    // The remainder keeps the part below one second: 1700000000123 ms since the epoch gives 123.
    local.milliseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return local;
}

void PrintConnection(const char* title, const char* event, const PerSocketContext* connection)
{
    char address[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &connection->addr.sin_addr, address, sizeof(address));
    std::printf("%s\n", title);
    std::printf("\t[SOCKET:%llu] %s %s\n", static_cast<unsigned long long>(connection->socket), address, event);
}
} // namespace

void cVerbose::Print(const char* format, ...)
{
    if (!OPTIONS.verbose)
        return;
    LocalTime now = Now();
    std::printf("\n[%02d:%02d:%02d.%03d] ", now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec, now.milliseconds);
    char line[VERBOSE_LINE_LIMIT + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign that came in with an argument is not
    // read as a format again.
    std::printf("%s", line);
}

void cVerbose::TraceAccept(cCriticalSection&, const PerSocketContext* connection)
{
    if (OPTIONS.verbose)
        PrintConnection("AcceptComplete", "(에서) 연결되었습니다.", connection);
}

void cVerbose::TraceClose(cCriticalSection&, const PerSocketContext* connection)
{
    if (OPTIONS.verbose)
        PrintConnection("SocketManager", "(에서) 연결이 종료되었습니다.", connection);
}

void cVerbose::TraceBatch(cCriticalSection&, const char* frame, std::uint32_t length)
{
    if (!OPTIONS.packet || length == 0)
        return;
    // The high four bits of the first byte say where the category lies. The unsigned cast keeps a
    // byte such as 0x90 at 9 instead of a negative offset.
    std::uint32_t payload = static_cast<unsigned char>(frame[0]) >> 4;
    // Both the category and the protocol byte must be present: a first byte of 0x23 gives 2, so at
    // least 4 bytes are needed.
    if (payload + 2 > length)
        return;
    LocalTime now = Now();
    std::printf("[%02d:%02d:%02d.%03d] GameProcess::BatchComplete:MsgRoot::Category:%d/Protocol:%d.\n", now.tm.tm_hour,
                now.tm.tm_min, now.tm.tm_sec, now.milliseconds, static_cast<signed char>(frame[payload]),
                static_cast<signed char>(frame[payload + 1]));
}

void cVerbose::TraceCallback(cCriticalSection& gameLock, const PerIoContext* request)
{
    if (!OPTIONS.verbose)
        return;
    // Taken only after the switch test, so a quiet server does not wait for the lock here.
    cCSLock lock(gameLock);
    if (request->requestResult != 0)
        std::printf("GAMEPROCESS::CALLBACK COMPLETE::iParam(=%d):RequestResult(=%d).\n",
                    static_cast<int>(request->iParam), static_cast<int>(request->requestResult));
}

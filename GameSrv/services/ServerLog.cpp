/*
 * Formats and sends log lines, with the repeat limiter asked first, so a held-back line costs no
 * formatting.
 */
#include "GameSrv/services/ServerLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "GameSrv/services/GameLog.h"
#include "GameSrv/services/RepeatedLines.h"
#include "common/Clock.h"

namespace
{
cRepeatedLines gRepeatedLines;
// Constant-initialised, so a pointer stored during another file's static initialisation is not
// overwritten.
std::atomic<const bool*> gEcho{nullptr};

bool Echo()
{
    // Null until EchoFrom has run, which means no echo.
    const bool* flag = gEcho.load(std::memory_order_relaxed);
    return flag && *flag;
}
} // namespace

void cServerLog::EchoFrom(const bool* flag)
{
    gEcho.store(flag, std::memory_order_relaxed);
}

bool cServerLog::WriteLog(const char* format, ...)
{
    if (!gRepeatedLines.Allow(format, TickMs(), LogSinkGeneration()))
        return true; // counted for the summary line
    va_list args;
    va_start(args, format);
    std::string line = FormatLogLine(format, args);
    va_end(args);
    if (Echo())
        std::printf("\n%s", line.c_str());
    return SendLogLine(line);
}

void cServerLog::SummariseRepeatedLines()
{
    // Summary lines go straight to SendLogLine: WriteLog would take the limiter's lock again while
    // Summarise holds it.
    gRepeatedLines.Summarise(TickMs(), [](const std::string& line) {
        if (Echo())
            std::printf("\n%s", line.c_str());
        SendLogLine(line);
    });
}

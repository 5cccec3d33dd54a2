/*
 * Formats lines printf style and passes them to one process-wide sink guarded by a mutex; the text
 * is built before the lock is taken.
 */
#include "GameSrv/services/GameLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace
{
std::mutex gSinkLock;
std::atomic<std::uint64_t> gSinkGeneration{0};
LogSink gSink;
} // namespace

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard lock(gSinkLock);
    std::swap(gSink, sink);
    gSinkGeneration.fetch_add(1, std::memory_order_relaxed);
    // After the swap the parameter holds the former sink.
    return sink;
}

std::uint64_t LogSinkGeneration()
{
    return gSinkGeneration.load(std::memory_order_relaxed);
}

std::string FormatLogLine(const char* format, va_list args)
{
    // The measuring pass uses up its argument list, so it works on a copy and leaves `args` for
    // the second pass.
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string line;
    if (length > 0)
    {
        line.resize(static_cast<std::size_t>(length));
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    return line;
}

bool SendLogLine(std::string_view line)
{
    // Held while the sink runs, so a sink must not log or set a sink itself: the mutex is not
    // recursive.
    std::lock_guard lock(gSinkLock);
    return gSink && gSink(line);
}

bool SendLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string line = FormatLogLine(format, args);
    va_end(args);
    return SendLogLine(line);
}

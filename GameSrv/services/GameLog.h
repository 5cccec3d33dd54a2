#pragma once
// The operational log line of the world server's parts that have no game process at hand: formatted printf
// style and handed to the log sink, which the process object points at the log collector once its UDP sender
// runs. Without a sink the line goes nowhere and the call answers false.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

using LogSink = std::function<bool(std::string_view line)>;

// Replaces the sink (an empty one detaches it); returns the one it replaced.
LogSink SetLogSink(LogSink sink);
// Counts the sinks set: what is kept per reader of the lines (the bound on repeated lines) starts afresh when it
// changes.
std::uint64_t LogSinkGeneration();

bool SendLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a line already formatted.
bool SendLogLine(std::string_view line);

// printf-style into a string of exactly the needed size.
std::string FormatLogLine(const char* format, va_list args);

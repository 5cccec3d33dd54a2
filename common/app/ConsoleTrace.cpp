/*
 * Tests the switch before touching the arguments; the flush makes lines appear promptly even when
 * stdout is redirected.
 */
#include "common/app/ConsoleTrace.h"

#include <cstdarg>
#include <cstdio>

void ConsoleTrace(bool enabled, const char* format, ...)
{
    if (!enabled)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

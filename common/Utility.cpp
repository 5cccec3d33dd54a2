/*
 * Formats printf-style text through a fixed stack buffer.
 */
#include "common/Utility.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

std::string& FormatString(std::string& out, const char* format, ...)
{
    char text[1023];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // vsnprintf reports the uncut length, so 2,000 is clamped to 1,022; an error gives an empty
    // string.
    out.assign(text, written < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(written), sizeof(text) - 1));
    return out;
}

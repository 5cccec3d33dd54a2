/*
 * Formats a line in printf style and hands it to the current AgentUdpSend, or drops it when there
 * is none.
 */
#include "AgentDemon/AgentLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "AgentDemon/AgentUdpSend.h"

void AgentLog(const char* format, ...)
{
    AgentUdpSend* sender = AgentUdpSend::Instance();
    if (!sender)
        return;
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    // Measuring uses up its own copy, so arguments is still unread for the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    sender->LogText(text);
}

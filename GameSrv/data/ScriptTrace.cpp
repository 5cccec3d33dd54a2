/*
 * Sends trace lines and alerts to one replaceable sink each, or to standard error while that sink
 * is empty.
 */
#include "GameSrv/data/ScriptTrace.h"

#include <cstdio>

namespace
{
// Built on first use, so an object constructed during static initialisation can already trace.
ScriptTraceSink& TraceSink()
{
    static ScriptTraceSink sink;
    return sink;
}

ScriptAlertSink& AlertSink()
{
    static ScriptAlertSink sink;
    return sink;
}
} // namespace

void SetScriptTrace(ScriptTraceSink trace)
{
    TraceSink() = std::move(trace);
}

void SetScriptAlert(ScriptAlertSink alert)
{
    AlertSink() = std::move(alert);
}

void ScriptTrace(const std::string& line)
{
    if (TraceSink())
        TraceSink()(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

void ScriptAlert(const std::string& text, const std::string& title)
{
    if (AlertSink())
        AlertSink()(text, title);
    else
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

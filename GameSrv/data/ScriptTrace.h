#pragma once
// Where the table loaders send the few lines they report themselves: the console trace and the operator alert
// of a table that failed to load. The world server points both at its console trace; until then they go to
// standard error, so a table check or a maintenance run still shows them.
#include <functional>
#include <string>

using ScriptTraceSink = std::function<void(const std::string& line)>;
using ScriptAlertSink = std::function<void(const std::string& text, const std::string& title)>;

// An empty function restores the standard-error default.
void SetScriptTrace(ScriptTraceSink trace);
void SetScriptAlert(ScriptAlertSink alert);

void ScriptTrace(const std::string& line);
void ScriptAlert(const std::string& text, const std::string& title);

#pragma once
// The agent's console lines that an option switches on (-VERBOSE, -PACKET); printed at once, nothing otherwise.
void AgentTrace(bool enabled, const char* format, ...) __attribute__((format(printf, 2, 3)));

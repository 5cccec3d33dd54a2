#pragma once
// The agent's operational lines: each goes to the log collector as a text log record; nothing is sent before the
// agent's sender exists or after it has stopped.
void AgentLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

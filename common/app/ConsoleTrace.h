#pragma once
// The console lines a program's trace options switch on ("-VERBOSE", "-PACKET", "-FPS", "-UDP"...): printed and
// flushed at once when the option is on, nothing otherwise.
void ConsoleTrace(bool enabled, const char* format, ...) __attribute__((format(printf, 2, 3)));

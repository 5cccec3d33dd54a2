#pragma once
// The world server's operational log line, for every floor: printf style, on the console too when the echo flag
// (the "-EVENT" option) is set, and bounded for formats that repeat (cRepeatedLines), the rest summed up by
// SummariseRepeatedLines.
class cServerLog
{
public:
    // False when the line could not be sent.
    static bool WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // One line for each format whose repeats were held back in a period that has ended; the game thread calls it
    // once a second.
    static void SummariseRepeatedLines();
    // The flag that echoes the lines on the console; the process's options own it.
    static void EchoFrom(const bool* flag);
};

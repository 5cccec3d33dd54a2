#pragma once
// The crash files a program leaves in its working directory when a fault ends it: a crash record
// "<prefix>_YYYYMMDD_HHMMSS(0xCODE 0xADDRESS 0xCOUNT 0xPARAM0 0xPARAM1).dmp" and, where the program asks for it,
// a stack walk "<prefix>_YYYYMMDD_HHMM.StackWalk". The prefix is the program's default service name. Both files
// are readable by their owner only. The crash record holds the signal, the exception code, the fault address,
// the registers, the raw frames and the memory map (module paths and address ranges): never memory contents.
// It is written with system calls from fixed buffers only; the stack walk, which needs libdw, comes after it.
#include <cstddef>
#include <cstdint>

#include "common/platform/FatalSignal.h"

class cSymbolizer;

inline constexpr std::size_t CRASH_FILE_NAME_SIZE = 260;
inline constexpr const char* STACK_WALK_HEADER = "#Fields: Address Frame Function SourceFile\n";

struct CrashTime
{
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// Local calendar time of a moment (seconds since the epoch) at a UTC offset; never allocates.
CrashTime CrashTimeOf(std::int64_t seconds, std::int64_t utcOffset);

// Return the name's length (the name is cut to the buffer, always terminated).
std::size_t FormatDumpFileName(char* name, std::size_t size, const char* prefix, const CrashTime& time,
                               const CrashException& exception);
std::size_t FormatStackWalkFileName(char* name, std::size_t size, const char* prefix, const CrashTime& time);

// Installed by main before anything else exists; the prefix is kept (up to 63 characters).
bool InstallCrashDumpFilter(const char* prefix, bool stackWalk);
void RemoveCrashDumpFilter();

void CrashDumpFilter(const CrashContext& context);
// One line per frame from the faulting one on, ending at the first frame whose frame address is 0:
// "PC FRAME SECTION:OFFSET MODULE[ FUNCTION+0xOFFSET][ SOURCEFILE line N]".
void WriteStackWalk(const CrashContext& context, cSymbolizer& symbolizer);

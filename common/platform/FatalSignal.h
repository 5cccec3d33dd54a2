#pragma once
// Catches the faults that end a program (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and C++ exceptions that no
// handler caught), hands a description of the fault to a filter, then lets the signal take its default action
// so that the system can still write a core file.
//
// What runs in the signal handler: the fault's description, the frames (the unwinder was loaded at
// installation) and the filter. The filter should use cSignalSafeText and cSignalSafeFile for what must not
// be lost; work that allocates is guarded by a watchdog: if it hangs (on a lock the faulting thread held),
// the process still ends with the original signal after CRASH_WATCHDOG_SECONDS. A second fault while the
// first is being written waits (other threads) or ends the process at once (the same thread).
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t CRASH_MAX_FRAMES = 64;
inline constexpr unsigned CRASH_WATCHDOG_SECONDS = 20;

// Exception codes of the crash files, as operators know them from the platform the system came from.
inline constexpr std::uint32_t EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
inline constexpr std::uint32_t EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
inline constexpr std::uint32_t EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
inline constexpr std::uint32_t EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
inline constexpr std::uint32_t EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
inline constexpr std::uint32_t EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
inline constexpr std::uint32_t EXCEPTION_INT_OVERFLOW = 0xC0000095;
inline constexpr std::uint32_t EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
inline constexpr std::uint32_t EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
inline constexpr std::uint32_t EXCEPTION_FLT_OVERFLOW = 0xC0000091;
inline constexpr std::uint32_t EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
inline constexpr std::uint32_t EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
inline constexpr std::uint32_t EXCEPTION_ABORT = 0x40000015;
inline constexpr std::uint32_t EXCEPTION_CPP = 0xE06D7363;

struct CrashException
{
    std::uint32_t code = 0;
    std::uintptr_t address = 0; // the faulting instruction
    std::uint32_t parameterCount = 0;
    // Access violation: 0 read, 1 write, 8 instruction fetch; then the address that was accessed.
    std::uintptr_t parameters[2] = {0, 0};
};

struct StackFrame
{
    std::uintptr_t pc;
    std::uintptr_t frame; // canonical frame address; 0 ends a walk
};

struct CrashContext
{
    int signal = 0; // SIGABRT for an uncaught C++ exception
    int signalCode = 0;
    CrashException exception;
    std::uintptr_t faultAddress = 0; // 0 for a signal a process sent
    // A signal sent by a process (kill, raise, abort) rather than raised by a fault: its sender.
    bool sent = false;
    std::int32_t senderProcessId = 0;
    std::uint32_t senderUserId = 0;
    const void* machineContext = nullptr; // the faulting thread's registers; null for an uncaught exception
    const char* exceptionType = nullptr;  // type of an uncaught C++ exception
    std::int64_t time = 0;                // seconds since the epoch
    std::int64_t utcOffset = 0;           // of local time, in seconds, as it was at installation
    std::int32_t processId = 0;
    std::int32_t threadId = 0;
    StackFrame frames[CRASH_MAX_FRAMES] = {};
    std::size_t frameCount = 0; // frames[0] is the faulting frame
};

class cSignalSafeFile;

class cFatalSignal
{
public:
    using Filter = void (*)(const CrashContext& context);

    // Also gives the installing thread an alternate signal stack, so that a stack overflow there is caught.
    static bool Install(Filter filter);
    // Puts back the handlers that were there before.
    static void Remove();

    // The exception code and parameters that describe a signal (siginfo code, fault address, and for an access
    // violation whether it read, wrote or executed: accessKind 0, 1 or 8).
    static CrashException DescribeSignal(int signal, int signalCode, std::uintptr_t pc, std::uintptr_t faultAddress,
                                         std::uint32_t accessKind);

    // One "NAME 0x..." line per register of the machine context.
    static void WriteRegisters(const void* machineContext, cSignalSafeFile& file);
};

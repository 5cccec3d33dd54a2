#include "common/platform/FatalSignal.h"

#include <cxxabi.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "common/platform/SignalRelay.h"
#include "common/platform/SignalSafeText.h"

namespace
{
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t FATAL_COUNT = sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]);
constexpr std::size_t ALTERNATE_STACK_SIZE = 256 * 1024;

cFatalSignal::Filter gFilter = nullptr;
struct sigaction gPrevious[FATAL_COUNT];
std::terminate_handler gPreviousTerminate = nullptr;
std::int64_t gUtcOffset = 0;
bool gInstalled = false;

std::atomic<pid_t> gCrashThread{0};
std::atomic<int> gCrashSignal{0};
CrashContext gContext; // one crash is written at a time
char gExceptionType[256];
alignas(16) char gAlternateStack[ALTERNATE_STACK_SIZE];

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// True for the first fault of the process. A fault of the thread that is already writing (the abort after an
// uncaught exception, or a fault in the filter itself) returns false; other threads wait here for the end.
bool EnterCrash()
{
    pid_t self = CurrentThreadId();
    pid_t expected = 0;
    if (gCrashThread.compare_exchange_strong(expected, self))
        return true;
    if (expected == self)
        return false;
    for (;;)
        pause();
}

struct Walk
{
    StackFrame* frames;
    std::size_t max;
    std::size_t count;
    std::uintptr_t startPc;
    bool started;
};

_Unwind_Reason_Code WalkStep(_Unwind_Context* unwind, void* argument)
{
    auto* walk = static_cast<Walk*>(argument);
    int beforeInstruction = 0;
    auto pc = static_cast<std::uintptr_t>(_Unwind_GetIPInfo(unwind, &beforeInstruction));
    if (pc == 0)
        return _URC_END_OF_STACK;
    if (!walk->started)
    {
        // Frames of the handler itself come first: the walk starts at the faulting instruction.
        if (walk->startPc != 0 && pc != walk->startPc)
            return _URC_NO_REASON;
        walk->started = true;
    }
    if (walk->count == walk->max)
        return _URC_END_OF_STACK;
    walk->frames[walk->count++] = {pc, static_cast<std::uintptr_t>(_Unwind_GetCFA(unwind))};
    return _URC_NO_REASON;
}

std::size_t CaptureFrames(StackFrame* frames, std::size_t max, std::uintptr_t startPc)
{
    Walk walk{frames, max, 0, startPc, false};
    _Unwind_Backtrace(WalkStep, &walk);
    if (walk.count == 0 && startPc != 0)
    {
        walk = Walk{frames, max, 0, 0, false};
        _Unwind_Backtrace(WalkStep, &walk);
    }
    return walk.count;
}

void FillCommon(int signal)
{
    gContext.signal = signal;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    gContext.time = now.tv_sec;
    gContext.utcOffset = gUtcOffset;
    gContext.processId = getpid();
    gContext.threadId = CurrentThreadId();
}

void WatchdogHandler(int)
{
    cSignalRelay::RaiseDefault(gCrashSignal.load());
}

void RunFilter(int signal)
{
    gCrashSignal = signal;
    struct sigaction watchdog = {};
    watchdog.sa_handler = WatchdogHandler;
    sigemptyset(&watchdog.sa_mask);
    sigaction(SIGALRM, &watchdog, nullptr);
    alarm(CRASH_WATCHDOG_SECONDS);
    if (gFilter != nullptr)
        gFilter(gContext);
    alarm(0);
}

std::uintptr_t ProgramCounter(const void* machineContext)
{
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(machineContext)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(machineContext)->uc_mcontext.pc);
#else
    (void)machineContext;
    return 0;
#endif
}

std::uint32_t AccessKind(const void* machineContext)
{
#if defined(__x86_64__)
    // Page-fault error code: bit 1 set for a write, bit 4 for an instruction fetch.
    auto error = static_cast<std::uint64_t>(
        static_cast<const ucontext_t*>(machineContext)->uc_mcontext.gregs[REG_ERR]);
    if ((error & 0x10) != 0)
        return 8;
    return (error & 0x2) != 0 ? 1 : 0;
#else
    (void)machineContext;
    return 0;
#endif
}

void FatalHandler(int signal, siginfo_t* info, void* machineContext)
{
    if (EnterCrash())
    {
        std::uintptr_t pc = ProgramCounter(machineContext);
        FillCommon(signal);
        gContext.signalCode = info->si_code;
        gContext.machineContext = machineContext;
        // A signal a process sent carries its sender where a fault carries the address (the two share their
        // place in the signal's information): a sent one names its sender and no address.
        gContext.sent = info->si_code <= 0; // SI_USER, SI_QUEUE, SI_TKILL and the other codes of sent signals
        if (gContext.sent)
        {
            gContext.senderProcessId = info->si_pid;
            gContext.senderUserId = info->si_uid;
            gContext.exception = cFatalSignal::DescribeSignal(signal, info->si_code, pc, 0, 0);
            gContext.exception.parameterCount = 0;
        }
        else
        {
            gContext.faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
            gContext.exception = cFatalSignal::DescribeSignal(signal, info->si_code, pc, gContext.faultAddress,
                                                              AccessKind(machineContext));
        }
        gContext.frameCount = CaptureFrames(gContext.frames, CRASH_MAX_FRAMES, pc);
        RunFilter(signal);
    }
    cSignalRelay::RaiseDefault(signal);
}

void TerminateHandler()
{
    if (EnterCrash())
    {
        // Not a signal handler: the demangler may allocate here.
        gExceptionType[0] = '\0';
        if (const std::type_info* type = abi::__cxa_current_exception_type())
        {
            int status = 0;
            char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
            cSignalSafeText(gExceptionType, sizeof(gExceptionType)).Text(readable != nullptr ? readable : type->name());
            std::free(readable);
        }
        FillCommon(SIGABRT);
        gContext.exceptionType = gExceptionType[0] != '\0' ? gExceptionType : nullptr;
        gContext.exception.code = EXCEPTION_CPP;
        gContext.exception.address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
        gContext.frameCount = CaptureFrames(gContext.frames, CRASH_MAX_FRAMES, 0);
        RunFilter(SIGABRT);
    }
    cSignalRelay::RaiseDefault(SIGABRT);
}
} // namespace

CrashException cFatalSignal::DescribeSignal(int signal, int signalCode, std::uintptr_t pc,
                                             std::uintptr_t faultAddress, std::uint32_t accessKind)
{
    CrashException out;
    out.address = pc;
    switch (signal)
    {
    case SIGSEGV:
        out.code = EXCEPTION_ACCESS_VIOLATION;
        break;
    case SIGBUS:
        out.code = signalCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
        break;
    case SIGILL:
        out.code = signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION
                                                                          : EXCEPTION_ILLEGAL_INSTRUCTION;
        break;
    case SIGFPE:
        switch (signalCode)
        {
        case FPE_INTDIV:
            out.code = EXCEPTION_INT_DIVIDE_BY_ZERO;
            break;
        case FPE_INTOVF:
            out.code = EXCEPTION_INT_OVERFLOW;
            break;
        case FPE_FLTDIV:
            out.code = EXCEPTION_FLT_DIVIDE_BY_ZERO;
            break;
        case FPE_FLTOVF:
            out.code = EXCEPTION_FLT_OVERFLOW;
            break;
        case FPE_FLTUND:
            out.code = EXCEPTION_FLT_UNDERFLOW;
            break;
        case FPE_FLTRES:
            out.code = EXCEPTION_FLT_INEXACT_RESULT;
            break;
        default:
            out.code = EXCEPTION_FLT_INVALID_OPERATION;
            break;
        }
        break;
    default:
        out.code = EXCEPTION_ABORT;
        break;
    }
    if (out.code == EXCEPTION_ACCESS_VIOLATION || out.code == EXCEPTION_IN_PAGE_ERROR)
    {
        out.parameterCount = 2;
        out.parameters[0] = accessKind;
        out.parameters[1] = faultAddress;
    }
    return out;
}

void cFatalSignal::WriteRegisters(const void* machineContext, cSignalSafeFile& file)
{
    if (machineContext == nullptr)
        return;
#if defined(__x86_64__)
    static constexpr struct
    {
        const char* name;
        int index;
    } REGISTERS[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
                     {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP}, {"R8", REG_R8},   {"R9", REG_R9},
                     {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14},
                     {"R15", REG_R15}, {"RIP", REG_RIP}, {"EFL", REG_EFL}, {"ERR", REG_ERR}, {"TRAPNO", REG_TRAPNO},
                     {"CR2", REG_CR2}};
    const greg_t* registers = static_cast<const ucontext_t*>(machineContext)->uc_mcontext.gregs;
    for (const auto& reg : REGISTERS)
    {
        char line[64];
        cSignalSafeText text(line, sizeof(line));
        text.Text(reg.name).Text(" 0x").Hex(static_cast<std::uint64_t>(registers[reg.index]), 16).Char('\n');
        file.Write(text);
    }
#elif defined(__aarch64__)
    const auto& context = static_cast<const ucontext_t*>(machineContext)->uc_mcontext;
    for (int i = 0; i < 31; ++i)
    {
        char line[64];
        cSignalSafeText text(line, sizeof(line));
        text.Char('X').Dec(static_cast<std::uint64_t>(i)).Text(" 0x").Hex(context.regs[i], 16).Char('\n');
        file.Write(text);
    }
    char line[96];
    cSignalSafeText text(line, sizeof(line));
    text.Text("SP 0x").Hex(context.sp, 16).Text("\nPC 0x").Hex(context.pc, 16).Char('\n');
    file.Write(text);
#else
    file.Write("(registers of this machine are not decoded)\n");
#endif
}

bool cFatalSignal::Install(Filter filter)
{
    if (gInstalled)
        return false;
    gFilter = filter;
    // The first walk loads the unwinder, which must not happen for the first time inside a handler.
    StackFrame warmUp[4];
    CaptureFrames(warmUp, 4, 0);
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    gUtcOffset = local.tm_gmtoff;

    stack_t alternate{};
    alternate.ss_sp = gAlternateStack;
    alternate.ss_size = sizeof(gAlternateStack);
    sigaltstack(&alternate, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = FatalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < FATAL_COUNT; ++i)
        sigaction(FATAL_SIGNALS[i], &action, &gPrevious[i]);
    gPreviousTerminate = std::set_terminate(TerminateHandler);
    gInstalled = true;
    return true;
}

void cFatalSignal::Remove()
{
    if (!gInstalled)
        return;
    for (std::size_t i = 0; i < FATAL_COUNT; ++i)
        sigaction(FATAL_SIGNALS[i], &gPrevious[i], nullptr);
    std::set_terminate(gPreviousTerminate);
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    gFilter = nullptr;
    gInstalled = false;
}

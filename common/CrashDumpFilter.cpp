/*
 * Turns a CrashContext into a crash record and, if asked for at installation, a stack walk.
 * CrashDumpFilter is the entry that cFatalSignal gets; it names and writes the record from stack
 * buffers, and only then builds a symbolizer for the walk, which uses std::string. Both names come
 * from the time stored in the context and the prefix held in a global, so no clock is read here.
 */
#include "common/CrashDumpFilter.h"

#include <string>

#include "common/platform/SignalSafeText.h"
#include "common/platform/Symbolizer.h"

namespace
{
char gPrefix[64];
bool gStackWalk = false;

// Two hex digits per byte: 16 on a 64-bit build, so addresses line up.
constexpr int POINTER_DIGITS = static_cast<int>(sizeof(void*) * 2);

// With seconds, 5 March 2024 07:08:09 becomes "20240305_070809"; without them it ends at "0708".
void AppendDateTime(cSignalSafeText& text, const CrashTime& time, bool seconds)
{
    text.Dec(static_cast<std::uint64_t>(time.year), 4)
        .Dec(static_cast<std::uint64_t>(time.month), 2)
        .Dec(static_cast<std::uint64_t>(time.day), 2)
        .Char('_')
        .Dec(static_cast<std::uint64_t>(time.hour), 2)
        .Dec(static_cast<std::uint64_t>(time.minute), 2);
    if (seconds)
        text.Dec(static_cast<std::uint64_t>(time.second), 2);
}

void WriteLine(cSignalSafeFile& file, const char* label, std::uint64_t value, bool hex)
{
    char line[96];
    cSignalSafeText text(line, sizeof(line));
    text.Text(label);
    if (hex)
        text.Text("0x").Hex(value, 8);
    else
        text.Dec(value);
    file.Write(text.Char('\n'));
}

void WriteCrashRecord(const char* name, const CrashContext& context, const CrashTime& time)
{
    cSignalSafeFile file;
    if (!file.Create(name))
        return;
    char line[256];
    cSignalSafeText head(line, sizeof(line));
    head.Text("#Crash record of ").Text(gPrefix).Text("\nTime: ");
    AppendDateTime(head, time, true);
    file.Write(head.Char('\n'));
    WriteLine(file, "Process: ", static_cast<std::uint64_t>(context.processId), false);
    WriteLine(file, "Thread: ", static_cast<std::uint64_t>(context.threadId), false);
    WriteLine(file, "Signal: ", static_cast<std::uint64_t>(context.signal), false);
    // Passing through 32 bits prints a negative code such as -6 as 4294967290; widened directly it
    // would become a 20-digit number.
    WriteLine(file, "SignalCode: ", static_cast<std::uint64_t>(static_cast<std::uint32_t>(context.signalCode)), false);
    WriteLine(file, "ExceptionCode: ", context.exception.code, true);
    WriteLine(file, "ExceptionAddress: ", context.exception.address, true);
    WriteLine(file, "ParameterCount: ", context.exception.parameterCount, false);
    // The count above is printed as it came, but no more than two parameters are read: a count of
    // 5 still gives two lines.
    for (std::uint32_t i = 0; i < context.exception.parameterCount && i < 2; ++i)
        WriteLine(file, "Parameter: ", context.exception.parameters[i], true);
    // A signal sent by a process has no fault address to report, so the sender's ids take its
    // place.
    if (context.sent)
    {
        WriteLine(file, "SentByProcess: ", static_cast<std::uint64_t>(context.senderProcessId), false);
        WriteLine(file, "SentByUser: ", context.senderUserId, false);
    }
    else
    {
        WriteLine(file, "FaultAddress: ", context.faultAddress, true);
    }
    if (context.exceptionType != nullptr)
    {
        // The line buffer is shared with the heading and the frames below; each text must be
        // written to the file before the next one starts over it.
        cSignalSafeText type(line, sizeof(line));
        file.Write(type.Text("ExceptionType: ").Text(context.exceptionType).Char('\n'));
    }
    file.Write("Registers:\n");
    cFatalSignal::WriteRegisters(context.machineContext, file);
    file.Write("Frames:\n");
    for (std::size_t i = 0; i < context.frameCount; ++i)
    {
        cSignalSafeText frame(line, sizeof(line));
        frame.Text("0x").Hex(context.frames[i].pc, POINTER_DIGITS).Text(" 0x").Hex(context.frames[i].frame,
                                                                                   POINTER_DIGITS);
        file.Write(frame.Char('\n'));
    }
    file.Write("Memory map:\n");
    // The map's address ranges are what later allows the raw frame addresses above to be matched
    // to modules.
    file.CopyFrom("/proc/self/maps");
}
} // namespace

// Uses integer arithmetic alone, because localtime is not async-signal-safe and this runs while a
// crash is being handled. Second 0 at offset 0 goes through era 4, yearOfEra 369 and dayOfYear
// 306, and comes out as 1 January 1970, 00:00:00.
CrashTime CrashTimeOf(std::int64_t seconds, std::int64_t utcOffset)
{
    std::int64_t local = seconds + utcOffset;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    // Division truncates towards zero, so a moment before the epoch leaves a negative rest. Second
    // -1 gives day 0 and rest -1, corrected to day -1 and rest 86399, which is 23:59:59.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    // Civil date from a day count (proleptic Gregorian calendar, 400-year eras).
    days += 719468;
    // Negative day counts must round down as well: day -1 becomes era -1 with dayOfEra 146096,
    // keeping dayOfEra within 0 to 146096.
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t dayOfEra = days - era * 146097;
    // Leap days are taken out before the division by 365, which keeps the result within 0 to 399.
    // For the last day, 146096, that is (146096 - 100 + 4 - 1) / 365 = 399.
    std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years are counted from 1 March here, which puts the leap day at the very end. Month 0 is
    // March and month 11 February: dayOfYear 306 gives month 10, which is January.
    std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    CrashTime out{};
    out.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    out.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February still belong to the year that began the previous March, hence the extra
    // 1.
    out.year = static_cast<int>(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
    out.hour = static_cast<int>(rest / 3600);
    out.minute = static_cast<int>(rest % 3600 / 60);
    out.second = static_cast<int>(rest % 60);
    return out;
}

// Both parameters go into the name whatever parameterCount says, so the name has the same five
// fields for every exception.
std::size_t FormatDumpFileName(char* name, std::size_t size, const char* prefix, const CrashTime& time,
                               const CrashException& exception)
{
    cSignalSafeText text(name, size);
    text.Text(prefix).Char('_');
    AppendDateTime(text, time, true);
    text.Text("(0x")
        .Hex(exception.code, 8)
        .Text(" 0x")
        .Hex(exception.address, POINTER_DIGITS)
        .Text(" 0x")
        .Hex(exception.parameterCount, 2)
        .Text(" 0x")
        .Hex(exception.parameters[0], 4)
        .Text(" 0x")
        .Hex(exception.parameters[1], 8)
        .Text(").dmp");
    return text.Length();
}

std::size_t FormatStackWalkFileName(char* name, std::size_t size, const char* prefix, const CrashTime& time)
{
    cSignalSafeText text(name, size);
    text.Text(prefix).Char('_');
    AppendDateTime(text, time, false);
    text.Text(".StackWalk");
    return text.Length();
}

bool InstallCrashDumpFilter(const char* prefix, bool stackWalk)
{
    // Both globals have to be set before Install: a fault may strike right after it, and the
    // filter reads them.
    cSignalSafeText(gPrefix, sizeof(gPrefix)).Text(prefix);
    gStackWalk = stackWalk;
    return cFatalSignal::Install(CrashDumpFilter);
}

void RemoveCrashDumpFilter()
{
    cFatalSignal::Remove();
}

void CrashDumpFilter(const CrashContext& context)
{
    CrashTime time = CrashTimeOf(context.time, context.utcOffset);
    char name[CRASH_FILE_NAME_SIZE];
    FormatDumpFileName(name, sizeof(name), gPrefix, time, context.exception);
    // The record comes first so that a second failure in the symbolizer or the heap, which the
    // fault may have damaged, cannot cost it.
    WriteCrashRecord(name, context, time);
    if (!gStackWalk)
        return;
    // Without the module list (libdw could not read it) the frames still go out as addresses.
    cSymbolizer symbolizer;
    WriteStackWalk(context, symbolizer);
}

void WriteStackWalk(const CrashContext& context, cSymbolizer& symbolizer)
{
    CrashTime time = CrashTimeOf(context.time, context.utcOffset);
    char name[CRASH_FILE_NAME_SIZE];
    FormatStackWalkFileName(name, sizeof(name), gPrefix, time);
    cSignalSafeFile file;
    if (!file.Create(name))
        return;
    file.Write(STACK_WALK_HEADER);
    // Unlike the record, which lists every captured frame, the walk stops at a zero frame address,
    // even at the first entry; the file then holds the header alone.
    for (std::size_t i = 0; i < context.frameCount && context.frames[i].frame != 0; ++i)
    {
        const StackFrame& frame = context.frames[i];
        // A return address points behind its call: look up the call itself. Only a signal's faulting frame
        // holds the exact instruction.
        std::uintptr_t lookup = (i == 0 && context.machineContext != nullptr) ? frame.pc : frame.pc - 1;
        char module[CRASH_FILE_NAME_SIZE];
        std::uint32_t section = 0;
        std::uintptr_t offset = 0;
        // The module and section are looked up for the pc that gets printed, the function and
        // source line for the adjusted address. Using pc for the latter could name the statement
        // after the call, or even the next function when the call is the last instruction.
        symbolizer.FindModuleSection(frame.pc, module, sizeof(module), section, offset);

        std::string text;
        char head[128];
        cSignalSafeText start(head, sizeof(head));
        start.Hex(frame.pc, 8).Char(' ').Hex(frame.frame, 8).Char(' ').Hex(section, 4).Char(':').Hex(offset, 8);
        text.append(start.Get()).append(" ").append(module);
        std::uintptr_t inFunction = 0;
        std::string function = symbolizer.FunctionName(lookup, inFunction);
        // Function and source are independent of each other: a frame may show either one, both or
        // neither.
        if (!function.empty())
        {
            char hex[24];
            cSignalSafeText within(hex, sizeof(hex));
            text.append(" ").append(function).append("+0x").append(within.Hex(inFunction).Get());
        }
        std::string source;
        int line = 0;
        if (symbolizer.SourceLine(lookup, source, line))
            text.append(" ").append(source).append(" line ").append(std::to_string(line));
        text.append("\n");
        file.Write(text.data(), text.size());
    }
}

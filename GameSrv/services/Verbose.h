#pragma once
// The world server's console trace: timestamped lines for a server started with "/TEST". "-VERBOSE" turns on the
// general lines, accepted and closed connections and failed database results; "-PACKET" every dispatched client
// message. Without them every operation returns at once. The operations work before the trace object exists
// (the data loaders print while the game process starts) and after it is gone.
#include <cstdint>

#include "common/SingleInstance.h"
#include "common/CSLock.h"

struct PerSocketContext;
struct PerIoContext;

inline constexpr std::size_t VERBOSE_LINE_LIMIT = 1023;

class cVerbose : public cSingleInstance<cVerbose>
{
public:
    cVerbose() = default;
    virtual ~cVerbose() = default;

    // "\n[hh:mm:ss.mmm] " and the caller's text, cut to 1,023 characters.
    static void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void TraceAccept(cCriticalSection& gameLock, const PerSocketContext* connection);
    static void TraceClose(cCriticalSection& gameLock, const PerSocketContext* connection);
    // The frame's category and protocol, read HLEN bytes into it; `length` bytes are present.
    static void TraceBatch(cCriticalSection& gameLock, const char* frame, std::uint32_t length);
    // Prints only failed results; takes the game lock for the print.
    static void TraceCallback(cCriticalSection& gameLock, const PerIoContext* request);
};

#define VERBOSE cVerbose::GetInstance()

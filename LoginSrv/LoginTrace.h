#pragma once
// The console trace switches of "Gatehost /TEST" (-VERBOSE, -FPS, -PACKET, -UDP, -UDPPACKET, -UDPFROM); their
// lines go through ConsoleTrace. Passwords never reach a trace line.
#include "common/app/ConsoleTrace.h"
#include "common/app/TraceOptions.h"

// Set by the console mode before the server object exists.
inline sTraceOptions gLoginTrace;

/*
 * Runs a program's body between installing and removing the crash filter, which goes in first so
 * that it also covers the socket layer's start.
 */
#include "common/app/ProgramFrame.h"

#include "common/CrashDumpFilter.h"
#include "common/platform/SocketLayer.h"

int RunProgramFrame(const sProgramFrame& frame, int argc, char** argv, int (*body)(int argc, char** argv))
{
    InstallCrashDumpFilter(frame.crashPrefix, frame.stackWalk);
    if (frame.socketLayer)
        StartSocketLayer();
    const int result = body(argc, argv);
    RemoveCrashDumpFilter();
    return result;
}

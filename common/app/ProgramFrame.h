#pragma once
// The frame of every program's main(): the crash filter is installed before anything of the program exists and
// removed after the program's body returned; the socket layer is started for the programs that talk on sockets.
struct sProgramFrame
{
    const char* crashPrefix; // the crash files' prefix: the program's default service name
    bool stackWalk;          // a stack walk file beside the crash record
    bool socketLayer;        // start the socket layer before the body
};

// The body's exit code.
int RunProgramFrame(const sProgramFrame& frame, int argc, char** argv, int (*body)(int argc, char** argv));

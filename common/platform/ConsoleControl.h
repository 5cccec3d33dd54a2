#pragma once
// Console control events of a program in console mode, delivered on a thread of their own:
// SIGINT = Ctrl-C (0), SIGQUIT = Ctrl-Break (1), SIGHUP = console closed (2), SIGTERM = system shutdown (6).
#include <cstdint>

inline constexpr std::uint32_t CTRL_C_EVENT = 0;
inline constexpr std::uint32_t CTRL_BREAK_EVENT = 1;
inline constexpr std::uint32_t CTRL_CLOSE_EVENT = 2;
inline constexpr std::uint32_t CTRL_LOGOFF_EVENT = 5;
inline constexpr std::uint32_t CTRL_SHUTDOWN_EVENT = 6;

class cConsoleControl
{
public:
    // Returns true when it handled the event; false lets the signal take its default action.
    using HandlerFn = bool (*)(std::uint32_t event);

    // add = true starts delivering events to handler (one handler at a time); add = false stops it and waits
    // until an event being handled has been. False when the events could not be taken over.
    static bool SetHandler(HandlerFn handler, bool add);

    // The console event a signal stands for, or -1.
    static int EventOfSignal(int signal);
};

// A small program built on the service host shell, for the end-to-end tests: it installs and removes itself as a
// service and runs as one or in console mode. Initialize waits until the file named by NYRA_PROBE_GATE exists
// (so a test can see the start-pending state) and fails when NYRA_PROBE_FAIL is set.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/CrashDumpFilter.h"
#include "common/ServiceHost.h"
#include "common/platform/ConsoleControl.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
// Dispatch replaces this default before it starts the dispatcher. ServiceName hands out a pointer
// into the string, so it must not change while a probe is in use.
std::string gServiceName = "ProbeServer";

// Compares without regard to case. The loop ends at the first terminator, so the last comparison
// is true only if both strings end together: "-def" against "-define" compares the terminator with
// 'i' and fails.
bool Same(const char* a, const char* b)
{
    // The casts matter because tolower is undefined for negative char values.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

class cProbe : public cServiceHost
{
public:
    int Initialize(int, char**) override
    {
        if (std::getenv("NYRA_PROBE_FAIL") != nullptr)
            return 1;
        const char* gate = std::getenv("NYRA_PROBE_GATE");
        // Without a gate the loop is skipped. The limit counts sleeps, not real time: the pass at
        // 30000 still sleeps, and the one at 30010 gives up.
        for (int waited = 0; gate != nullptr && !std::filesystem::exists(gate); waited += 10)
        {
            if (waited > 30'000)
                return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Say("initialized");
        return 0;
    }

    static void Say(const char* line)
    {
        std::printf("%s\n", line);
        // Piped output is normally block-buffered, so without the flush a reading test would see
        // the line late.
        std::fflush(stdout);
    }

protected:
    void StopParts() override { Say("parts stopped"); }
    const char* ServiceName() const override { return gServiceName.c_str(); }
};

void ServiceMain(int argc, char** argv)
{
    cProbe probe;
    probe.ServiceStart(argc, argv);
}

int RunConsole()
{
    cProbe probe;
    if (!cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, true))
        return 1;
    int result = probe.Initialize(0, nullptr);
    if (result == 0)
    {
        cProbe::Say("running");
        probe.Run();
        cProbe::Say("stopped");
    }
    // Runs after a failed Initialize too, while the probe still exists.
    cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, false);
    return result;
}

int Dispatch(int argc, char** argv)
{
    if (argc == 3 && Same(argv[1], "-def"))
    {
        gServiceName = argv[2];
        int error = cServiceDispatcher::Start(gServiceName.c_str(), ServiceMain);
        std::string text;
        // If no text can be formatted nothing is printed, but the exit code is still 1.
        if (error != 0 && FormatErrorMessage(text, error) != 0)
            std::printf("\nStartServiceCtrlDispatcher (%d): %s\n", error, text.c_str());
        return error == 0 ? 0 : 1;
    }
    if (argc == 4 && Same(argv[1], "/INSTALL") && Same(argv[2], "-DEF"))
        return cServiceHost::InstallService(GetModuleFileName(), argv[3], SERVICE_DEMAND_START, "Shell probe") ? 0 : 1;
    if (argc == 4 && Same(argv[1], "/UNINSTALL") && Same(argv[2], "-def"))
        return cServiceHost::UninstallService(argv[3]) ? 0 : 1;
    if (argc >= 2 && Same(argv[1], "/TEST"))
        return RunConsole();
    // Unrecognised arguments give 2, distinct from 1 for a recognised command that failed.
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    InstallCrashDumpFilter("ProbeServer", false);
    int result = Dispatch(argc, argv);
    RemoveCrashDumpFilter();
    return result;
}

#pragma once
// The shell every server program's process object is built on: console mode and service mode, the 100 ms run
// loop that keeps the main (or service) thread until the program has stopped, the status reports of a service,
// and the control handlers. A program supplies Initialize, StopParts and ServiceName.
//
// Console mode: install ConsoleCtrlHandler (cConsoleControl::SetHandler), Initialize, Run, remove the handler,
// delete the object. Service mode: main's thread hands the service name and an entry to
// cServiceDispatcher::Start; the entry creates a process object, calls ServiceStart and deletes the object.
#include <atomic>
#include <cstdint>
#include <string>

#include "common/WSAStartup.h"
#include "common/platform/ServiceDispatcher.h"
#include "common/platform/ServiceRecord.h"

inline constexpr const char* SERVICE_DISPLAY_NAME_FORMAT = "NYRA ON LINE - %s";

class cServiceHost : public cWSAStartup
{
public:
    cServiceHost(); // becomes the process object the handlers reach
    ~cServiceHost() override;

    // 0 for success, 1 for failure; what was made stays for the destructor.
    virtual int Initialize(int argc, char** argv) = 0;
    // Stops the parts once (a second call, on any thread, returns at once) and clears mRunning last.
    void Stop();
    // Returns when Stop has finished; wakes every 100 ms and does nothing else.
    void Run();

    void ServiceStart(int argc, char** argv);
    void ServiceControl(std::uint32_t control);

    static void ServiceCtrlHandler(std::uint32_t control);
    static bool ConsoleCtrlHandler(std::uint32_t event);
    static cServiceHost* Process();

    // Installs the program at modulePath as an own-process service that the registry starts as
    // "modulePath -def name", with display name "NYRA ON LINE - name"; prints the failure line.
    static bool InstallService(const std::string& modulePath, const std::string& name, std::uint32_t startType,
                               const std::string& description);
    static bool UninstallService(const std::string& name);

protected:
    virtual void StopParts() = 0;
    virtual const char* ServiceName() const = 0;
    // Sends mServiceStatus to the service registry.
    virtual bool ReportServiceStatus();

    // The login server stops its parts before it reports that it stopped; the others report first.
    bool mReportStopFirst = true;

    cServiceDispatcher* mStatusHandle = nullptr;
    ServiceStatus mServiceStatus;
    std::atomic<std::uint8_t> mRunning{0};
    std::atomic<std::uint8_t> mStopping{0};

private:
    // Set when Stop has finished, so that a Run entered after it (a stop control that came between the running
    // report and the loop) does not wait for a stop that will never come again.
    std::atomic<bool> mStopped{false};
};

#include "common/ServiceHost.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "common/platform/ConsoleControl.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ServiceRegistry.h"

namespace
{
// Guards the process object against being deleted while a control handler is still using it. The handlers hold it
// through the whole stop, so the process's own threads read the pointer without it: a part that looks the process
// up while the stop waits for that part would otherwise never return.
std::recursive_mutex gProcessLock;
std::atomic<cServiceHost*> gProcess = nullptr;

constexpr int RUN_PASS_MS = 100;

void PrintError(const char* format, int code)
{
    std::string text;
    if (FormatErrorMessage(text, code) != 0)
        std::printf(format, code, text.c_str());
}
} // namespace

cServiceHost::cServiceHost()
{
    std::lock_guard lock(gProcessLock);
    gProcess = this;
}

cServiceHost::~cServiceHost()
{
    std::lock_guard lock(gProcessLock);
    cServiceHost* self = this;
    gProcess.compare_exchange_strong(self, nullptr);
}

cServiceHost* cServiceHost::Process()
{
    return gProcess.load();
}

void cServiceHost::Stop()
{
    if (mStopping.exchange(1) != 0)
        return;
    StopParts();
    mStopped = true;
    mRunning = 0;
}

void cServiceHost::Run()
{
    mRunning = 1;
    while (mRunning != 0 && !mStopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(RUN_PASS_MS));
    mRunning = 0; // Stop has finished either way; a Run entered after it leaves no stale 1 behind
}

bool cServiceHost::ReportServiceStatus()
{
    return mStatusHandle != nullptr && mStatusHandle->SetStatus(mServiceStatus);
}

void cServiceHost::ServiceStart(int argc, char** argv)
{
    mServiceStatus = ServiceStatus();
    mServiceStatus.serviceType = SERVICE_WIN32;
    mServiceStatus.currentState = SERVICE_START_PENDING;
    mServiceStatus.controlsAccepted = SERVICE_ACCEPT_STOP;

    mStatusHandle = cServiceDispatcher::RegisterCtrlHandler(ServiceName(), ServiceCtrlHandler);
    if (mStatusHandle == nullptr)
        return;

    int result = Initialize(argc, argv);
    if (result != 0)
    {
        mServiceStatus.currentState = SERVICE_STOPPED;
        mServiceStatus.win32ExitCode = static_cast<std::uint32_t>(result);
        mServiceStatus.checkPoint = 0;
        mServiceStatus.waitHint = 0;
        ReportServiceStatus();
        return;
    }
    mServiceStatus.currentState = SERVICE_RUNNING;
    mServiceStatus.checkPoint = 0;
    mServiceStatus.waitHint = 0;
    if (!ReportServiceStatus())
        return;
    Run();
    // Run returns when Stop has finished, but the stop control that called it may still be reporting through this
    // object (the login server reports after its parts stopped): the caller deletes the object only after that.
    std::lock_guard controlDone(gProcessLock);
}

void cServiceHost::ServiceControl(std::uint32_t control)
{
    if (control != SERVICE_CONTROL_STOP)
    {
        ReportServiceStatus();
        return;
    }
    if (!mReportStopFirst)
        Stop();
    mServiceStatus.currentState = SERVICE_STOPPED;
    mServiceStatus.win32ExitCode = 0;
    mServiceStatus.checkPoint = 0;
    mServiceStatus.waitHint = 0;
    ReportServiceStatus();
    if (mReportStopFirst)
        Stop();
}

void cServiceHost::ServiceCtrlHandler(std::uint32_t control)
{
    std::lock_guard lock(gProcessLock);
    if (gProcess != nullptr)
        gProcess.load()->ServiceControl(control);
}

bool cServiceHost::ConsoleCtrlHandler(std::uint32_t event)
{
    std::lock_guard lock(gProcessLock);
    if (gProcess == nullptr)
        return false;
    switch (event)
    {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        gProcess.load()->Stop();
        return true;
    default:
        return false;
    }
}

bool cServiceHost::InstallService(const std::string& modulePath, const std::string& name, std::uint32_t startType,
                                  const std::string& description)
{
    ServiceConfig config;
    config.name = name;
    char display[300];
    std::snprintf(display, sizeof(display), SERVICE_DISPLAY_NAME_FORMAT, name.c_str());
    config.displayName = display;
    config.description = description;
    config.serviceType = SERVICE_WIN32_OWN_PROCESS;
    config.startType = startType;
    config.command = {modulePath, "-def", name};
    int error = cServiceRegistry().Install(config);
    if (error != 0)
        PrintError("\nCreateService (%d): %s\n", error);
    return error == 0;
}

bool cServiceHost::UninstallService(const std::string& name)
{
    int error = cServiceRegistry().Uninstall(name);
    if (error != 0)
        PrintError("\nOpenService (%d): %s\n", error);
    return error == 0;
}

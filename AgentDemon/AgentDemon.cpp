/*
 * Brings the agent up in a fixed order: the program prologue, the configuration section, the
 * working directory, then the log sender and the console endpoint. Initialize does the first three
 * and passes the configuration to StartParts, which can also be called on its own with a
 * configuration already read. Sender and endpoint are registered in mParts as functions that
 * create, start and stop them, and StopParts stops them through the same object.
 */
#include "AgentDemon/AgentDemon.h"

#include <cstdio>

#include "AgentDemon/AgentLog.h"
#include "AgentDemon/AgentProcess.h"
#include "AgentDemon/AgentUdpSend.h"
#include "common/app/ConsoleTrace.h"
#include "common/app/ProgramPrologue.h"
#include "common/platform/ProcessIdentity.h"

AgentDemon::AgentDemon(std::string serviceName, bool verbose, bool packet)
    : mServiceName(std::move(serviceName)), mVerbose(verbose), mPacket(packet)
{
}

// Defined here because the header only forward-declares AgentProcess and AgentUdpSend, which are
// complete types at this point.
AgentDemon::~AgentDemon() = default;

int AgentDemon::Initialize(int /*argc*/, char** /*argv*/)
{
    sProgramPrologue prologue;
    if (!RunProgramPrologue(*this, GetModuleFileName(), {mVerbose, true, false}, prologue))
        return 1;
    mUserName = prologue.userName;
    const sConfigLocation& location = prologue.config;
    const std::string& path = location.path;

    std::string reason;
    const std::optional<sAgentConfig> config = cAgentConfig::Load(path, mServiceName, reason);
    if (!config)
    {
        // Printed rather than logged, because AgentLog drops its lines until StartParts has
        // created the sender.
        std::printf("AgentDemon::Initialize - %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    std::error_code error;
    // The change comes after Load, so a relative configuration path is still opened from the
    // earlier directory.
    if (!location.EnterWorkingDirectory(error))
    {
        std::printf("AgentDemon::Initialize - cannot change to %s: %s\n", location.workingDirectory.c_str(),
                    error.message().c_str());
        return 1;
    }
    return StartParts(*config, AgentProcess::kConsolePort);
}

int AgentDemon::StartParts(const sAgentConfig& config, std::uint16_t consolePort)
{
    // Filled only when not already present. The function that creates the sender reads hostName
    // through mNetworkParams, so it must be set before mParts.Start.
    if (!mNetworkParams && !FillNetworkParams())
        return 1;
    mAddress = config.address;
    mBroadcastAddress = config.broadcastAddress;
    ConsoleTrace(mVerbose, "\nAgent Demon Address.....: %s", mAddress.c_str());
    ConsoleTrace(mVerbose, "\nAgent Broadcast Address.: %s", mBroadcastAddress.c_str());
    ConsoleTrace(mVerbose, "\nLogin Port..............: %d", config.loginPort);
    ConsoleTrace(mVerbose, "\nGame Port...............: %d", config.gamePort);
    ConsoleTrace(mVerbose, "\nLog Port................: %d\n", config.logPort);

    // The steps run within mParts.Start, while config is in scope.
    mParts.Add<AgentUdpSend>(
        "AgentUdpSend", [this] { return std::make_unique<AgentUdpSend>(mServiceName, mNetworkParams->hostName); },
        [this, &config](AgentUdpSend& send) {
            // The fixed "%s" keeps percent signs in a reported line from being read as format
            // directives.
            send.SetLinkKey(config.link.key, [](const std::string& line) { AgentLog("%s", line.c_str()); });
            if (send.Initialize(mBroadcastAddress, config.loginPort, config.gamePort, config.logPort,
                                kSendThreadsPerProcessor, kSendBufferSize))
                return true;
            std::printf("AgentDemon::Initialize - the log sender cannot reach %s\n", mBroadcastAddress.c_str());
            return false;
        },
        [](AgentUdpSend& send) { send.Shutdown(~0u); });
    mProcess = &mParts.Add<AgentProcess>(
        "AgentProcess",
        [this, &config] { return std::make_unique<AgentProcess>(mServiceName, config.operatorAllow, mVerbose, mPacket); },
        [this, &config, consolePort](AgentProcess& process) {
            // Records and job queues are added before FindManagedServices fills in the states and
            // before Initialize, since RunJob later searches the job map without a lock.
            for (const sManagedServerEntry& entry : config.managed)
                process.AddManagedServer(entry.name, entry.address);
            process.FindManagedServices();
            process.SetMaxConnections(config.maxConnections);
            process.SetLog([](const std::string& line) { AgentLog("%s", line.c_str()); });
            if (process.Initialize(mAddress.c_str(), consolePort, AgentProcess::kThreadsPerProcessor,
                                   AgentProcess::kBufferSize))
                return true;
            std::printf("AgentDemon::Initialize - the console endpoint cannot listen on %s:%u\n", mAddress.c_str(),
                        consolePort);
            return false;
        },
        [](AgentProcess& process) { process.Shutdown(~0u); });
    return mParts.Start() ? 0 : 1;
}

void AgentDemon::StopParts()
{
    mParts.Stop();
}

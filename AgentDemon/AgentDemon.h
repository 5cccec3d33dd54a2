#pragma once
// The agent's process object: reads its section of the configuration, starts the log sender and the console
// endpoint as the parts of the program, which stops them once (endpoint first, then sender).
#include <cstdint>
#include <memory>
#include <string>

#include "AgentDemon/AgentConfig.h"
#include "common/ServiceHost.h"
#include "common/app/ProgramParts.h"

class AgentProcess;
class AgentUdpSend;

class AgentDemon : public cServiceHost
{
public:
    static constexpr const char* kDefaultServiceName = "AgentDemon";
    static constexpr std::uint32_t kSendThreadsPerProcessor = 2;
    static constexpr std::uint32_t kSendBufferSize = 32'768;

    AgentDemon(std::string serviceName, bool verbose, bool packet);
    ~AgentDemon() override;

    // Locates and reads the configuration, makes the working directory current and starts the parts; 0 or 1.
    int Initialize(int argc, char** argv) override;
    // Starts the parts from a configuration already read, the console endpoint on consolePort; 0 or 1.
    int StartParts(const sAgentConfig& config, std::uint16_t consolePort);

    AgentProcess* Process() const { return mProcess ? mProcess->Get() : nullptr; }

protected:
    void StopParts() override;
    const char* ServiceName() const override { return mServiceName.c_str(); }

private:
    const std::string mServiceName;
    const bool mVerbose;
    const bool mPacket;
    std::string mUserName;
    std::string mAddress;          // AGENT_DEMON_ADDRESS(IPv4)
    std::string mBroadcastAddress; // AGENT_BROADCAST_ADDRESS(IPv4)
    // The log sender, then the console endpoint, whose jobs still log through the sender when it stops.
    cProgramParts mParts;
    cProgramPart<AgentProcess>* mProcess = nullptr;
};

// Fuzz target: the operators' console commands as the agent receives them: the frame layer, the agent's frame
// step (console frames, keep-alives), then each buffered frame through the command dispatch (server list,
// service start and stop, service state) with two managed services in an empty service registry. The first byte
// sets the piece size the stream is cut into.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AgentDemon/AgentProcess.h"
#include "common/OperatorAllow.h"
#include "fuzz/FrameFeed.h"

namespace
{
// The registry of this process: a folder of its own, set before the agent reads it.
bool UseOwnRegistry()
{
    const auto root = std::filesystem::temp_directory_path() / ("nyra_fuzz_services_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    return ::setenv("NYRA_SERVICE_ROOT", root.c_str(), 1) == 0;
}

struct sAgent
{
    sAgent()
    {
        process.AddManagedServer("GameServer1", "127.0.0.1");
        process.AddManagedServer("LoginServer", "127.0.0.1");
    }
    bool registry = UseOwnRegistry();
    tFrameFeed<AgentProcess> process{"AgentDemon", LoopbackOnly(), false, false};
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static sAgent agent;
    auto& process = agent.process;
    for (const auto& [frame, tlen] : process.Feed(data + 1, size - 1, std::size_t{data[0]} * 8 + 1, 0))
        if (!process.BatchComplete(process.Connection(), frame, tlen))
            break;
    return 0;
}

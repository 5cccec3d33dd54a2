#pragma once
// The agent's configuration file. It may hold sections for several agents of one machine, each opened by
// "SERVICE_NAME:" and an agent's service name; only the section of this agent's name is read. The section's next
// five lines are, in this order, "AGENT_DEMON_ADDRESS(IPv4):", "AGENT_BROADCAST_ADDRESS(IPv4):", "LOGIN_PORT:",
// "GAME_PORT:" and "LOG_PORT:" with their values; an optional sixth line "OPERATOR_ALLOW:" lists the networks
// whose console connections are accepted (comma-separated "a.b.c.d" or "a.b.c.d/bits"; loopback only when
// absent), and an optional line "MAX_CONNECTIONS:" bounds the open console connections (1 to 1,000,000; 64 when
// absent), and the link's settings (LinkSettings.h); these may stand in any order. Load reads the link key's file
// too. Then whitespace-separated entries "MANAGE_SERVER: <service name> <address>", at most ten, up to the
// end of the file or the next "SERVICE_NAME:" line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ConfigLines.h"
#include "common/LinkSettings.h"
#include "common/OperatorAllow.h"

struct sManagedServerEntry
{
    std::string name;
    std::string address; // passed on to the console only
};

struct sAgentConfig
{
    std::string address;          // AGENT_DEMON_ADDRESS(IPv4): the console endpoint binds exactly this address
    std::string broadcastAddress; // AGENT_BROADCAST_ADDRESS(IPv4): where the log records go (host names accepted)
    std::uint16_t loginPort = 15002;
    std::uint16_t gamePort = 15004;
    std::uint16_t logPort = 15000;
    cPeerNetworks operatorAllow = LoopbackOnly();
    std::uint32_t maxConnections = 64; // MAX_CONNECTIONS: open console connections at once
    sLinkSettings link; // the key only: the agent receives no link messages
    std::vector<sManagedServerEntry> managed; // in file order
};

class cAgentConfig
{
public:
    static constexpr std::size_t MAX_LINE = 259;    // a line is read into a 260-byte buffer
    static constexpr std::size_t MAX_ADDRESS = 259; // agent and broadcast address texts
    static constexpr std::size_t MAX_MANAGED = 10;
    static constexpr std::size_t MAX_SERVER_NAME = 99;
    static constexpr std::size_t MAX_SERVER_ADDRESS = 49;

    // Nothing, and a reason, when the section is missing or malformed.
    static std::optional<sAgentConfig> Parse(const std::string& text, const std::string& serviceName,
                                             std::string& error);
    static std::optional<sAgentConfig> Load(const std::string& path, const std::string& serviceName,
                                            std::string& error);

private:
    static std::optional<sAgentConfig> Read(const cConfigLines& lines, const std::string& serviceName,
                                            std::string& error);
};

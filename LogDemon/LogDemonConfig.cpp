/*
 * Turns the configuration text into an sLogDemonConfig. Load reads the lines and hands them to
 * Parse, which takes the addresses, the ports, the peer networks and the link settings in that
 * order; the first step that fails ends the parse without a result.
 */
#include "LogDemon/LogDemonConfig.h"

#include "common/ConfigLines.h"
#include "common/PeerNetworksSetting.h"

std::optional<sLogDemonConfig> cLogDemonConfig::Parse(const std::string& text, std::string& error)
{
    return Parse(cConfigLines(text), error);
}

std::optional<sLogDemonConfig> cLogDemonConfig::Parse(const cConfigLines& lines, std::string& error)
{
    sLogDemonConfig config;
    const sConfigText addresses[] = {
        {"LOGDEMON_BROADCAST_SEND(IPv4):", &config.broadcastSend},
        {"LOGDEMON_BROADCAST_RECV(IPv4):", &config.broadcastRecv},
    };
    if (!ReadConfigAddresses(lines, addresses, MAX_ADDRESS, error))
        return std::nullopt;
    std::size_t next = std::size(addresses);
    if (!ReadServerPorts(lines, next, config.loginPort, config.gamePort, config.logPort, error))
        return std::nullopt;

    // Both lookups start at index 2, just after the addresses, and not at next, so they do not
    // depend on where the port reading stopped.
    if (!ReadPeerNetworksSetting(lines, std::size(addresses), config.peerNetworks, error) ||
        !ReadLinkSettings(lines, std::size(addresses), config.link, error))
        return std::nullopt;
    return config;
}

std::optional<sLogDemonConfig> cLogDemonConfig::Load(const std::string& path, std::string& error)
{
    const auto lines = cConfigLines::Load(path, error);
    if (!lines)
        return std::nullopt;
    auto config = Parse(*lines, error);
    // The key is loaded only after a successful parse, and a failed load discards the whole
    // configuration.
    return config && LoadLinkKey(config->link, error) ? config : std::nullopt;
}

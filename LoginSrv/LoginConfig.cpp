/*
 * Turns the configuration text into an sLoginConfig, or into nothing with a reason in error. Parse
 * and Load both end in Read, which takes the leading lines by position and then searches the rest
 * by key, so the order of the first seven lines matters. Load also needs the link key, and a
 * configuration whose key can't be loaded is dropped as a whole.
 */
#include "LoginSrv/LoginConfig.h"

#include <cerrno>
#include <cstdlib>

#include "common/PeerNetworksSetting.h"

namespace
{
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value)
{
    // strtoul would accept leading spaces and a sign, so only digits may pass. Ten digits can
    // still be too large: 4294967296 gets through here and fails against a max of 0xFFFFFFFF
    // below.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10)
        return false;
    errno = 0;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return errno == 0 && value <= max;
}
} // namespace

std::optional<sLoginConfig> cLoginConfig::Parse(const std::string& text, std::string& error)
{
    return Read(cConfigLines(text), error);
}

std::optional<sLoginConfig> cLoginConfig::Read(const cConfigLines& lines, std::string& error)
{
    sLoginConfig config;
    const sConfigText addresses[] = {
        {"LOGIN_SERVER_ADDRESS(IPv4):", &config.serverAddress},
        {"LOGIN_BROADCAST_RECV(IPv4):", &config.broadcastRecv},
        {"LOGIN_BROADCAST_SEND(IPv4):", &config.broadcastSend},
    };
    if (!ReadConfigAddresses(lines, addresses, MAX_ADDRESS, error))
        return std::nullopt;
    std::size_t next = std::size(addresses);
    if (!ReadServerPorts(lines, next, config.loginPort, config.gamePort, config.logPort, error))
        return std::nullopt;
    // Index 6 follows three addresses and three ports, so the check is read only if next got that
    // far.
    if (next == 6 && lines.KeyIs(next, "GAME_LOGIN_CHECK:"))
    {
        unsigned long value = 0;
        // Only the low 16 bits count: 1 and 65537 switch the check on, 2 and 65536 leave it off.
        config.gameLoginCheck = ParseNumber(lines.Value(next), 0xFFFFFFFFul, value) && (value & 0xFFFF) == 1;
    }

    for (std::size_t i = 3; i < lines.Size(); ++i)
    {
        if (lines.KeyIs(i, "OPERATOR_ALLOW:") && !ParseOperatorAllow(lines.Value(i), config.operatorAllow))
        {
            error = "OPERATOR_ALLOW: needs a comma-separated list of IPv4 addresses or networks";
            return std::nullopt;
        }
    }
    if (!ReadPeerNetworksSetting(lines, 3, config.peerNetworks, error) ||
        !ReadConnectionLimit(lines, 3, MAX_CONNECTIONS_KEY, config.maxConnections, error) ||
        !ReadConnectionLimit(lines, 3, MAX_PER_ADDRESS_KEY, config.maxPerAddress, error) ||
        !ReadLinkSettings(lines, 3, config.link, error))
        return std::nullopt;
    return config;
}

std::optional<sLoginConfig> cLoginConfig::Load(const std::string& path, std::string& error)
{
    const auto lines = cConfigLines::Load(path, error);
    auto config = lines ? Read(*lines, error) : std::nullopt;
    return config && LoadLinkKey(config->link, error) ? config : std::nullopt;
}

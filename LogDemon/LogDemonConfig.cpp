#include "LogDemon/LogDemonConfig.h"

#include "common/ConfigLines.h"
#include "common/net/PeerNetworks.h"

std::optional<sLogDemonConfig> cLogDemonConfig::Parse(const std::string& text, std::string& error)
{
    return Parse(cConfigLines(text), error);
}

std::optional<sLogDemonConfig> cLogDemonConfig::Parse(const cConfigLines& lines, std::string& error)
{
    sLogDemonConfig config;
    const struct
    {
        const char* key;
        std::string* value;
    } required[] = {
        {"LOGDEMON_BROADCAST_SEND(IPv4):", &config.broadcastSend},
        {"LOGDEMON_BROADCAST_RECV(IPv4):", &config.broadcastRecv},
    };
    for (std::size_t i = 0; i < std::size(required); ++i)
    {
        const std::string& value = lines.Value(i);
        if (!lines.KeyIs(i, required[i].key) || value.empty() || value.size() > MAX_ADDRESS)
        {
            error = "line " + std::to_string(i + 1) + " must be \"" + required[i].key + " <address>\"";
            return std::nullopt;
        }
        *required[i].value = value;
    }

    const struct
    {
        const char* key;
        std::uint16_t* port;
    } ports[] = {{"LOGIN_PORT:", &config.loginPort}, {"GAME_PORT:", &config.gamePort}, {"LOG_PORT:", &config.logPort}};
    std::size_t next = std::size(required);
    for (const auto& port : ports)
    {
        if (!lines.KeyIs(next, port.key))
            break;
        if (!ParseConfigPort(lines.Value(next), *port.port))
        {
            error = std::string(port.key) + " needs a port from 1 to 65535";
            return std::nullopt;
        }
        ++next;
    }

    for (std::size_t i = std::size(required); i < lines.Size(); ++i)
    {
        if (!lines.KeyIs(i, "PEER_NETWORKS:"))
            continue;
        const std::vector<std::string>& words = lines.Words(i);
        std::string networks;
        for (std::size_t w = 1; w < words.size(); ++w)
            networks += (w > 1 ? " " : "") + words[w];
        cPeerNetworks check;
        if (!check.Parse(networks) || check.Empty())
        {
            error = "PEER_NETWORKS: needs a comma-separated list of IPv4 addresses or networks";
            return std::nullopt;
        }
        config.peerNetworks = networks;
    }
    return config;
}

std::optional<sLogDemonConfig> cLogDemonConfig::Load(const std::string& path, std::string& error)
{
    const auto lines = cConfigLines::Load(path, error);
    if (!lines)
        return std::nullopt;
    return Parse(*lines, error);
}

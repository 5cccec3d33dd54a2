/*
 * Turns one agent's section of the configuration into an sAgentConfig, or into nothing plus a
 * reason in error. Parse and Load both go through Read, which moves a single index forward over
 * the lines: it finds the section, takes the five fixed lines, then the optional settings, and
 * last gathers the managed servers. The first fault ends the reading, so a caller gets a complete
 * configuration or none. Only Load also reads the link key.
 */
#include "AgentDemon/AgentConfig.h"

#include <arpa/inet.h>

namespace
{
bool IsDottedIpv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string LineError(std::size_t line, const std::string& what)
{
    return "line " + std::to_string(line + 1) + ": " + what;
}
} // namespace

std::optional<sAgentConfig> cAgentConfig::Parse(const std::string& text, const std::string& serviceName,
                                                std::string& error)
{
    return Read(cConfigLines(text), serviceName, error);
}

std::optional<sAgentConfig> cAgentConfig::Read(const cConfigLines& lines, const std::string& serviceName,
                                               std::string& error)
{
    std::size_t next = 0;
    for (;; ++next)
    {
        if (next >= lines.Size())
        {
            error = "no section \"SERVICE_NAME: " + serviceName + "\"";
            return std::nullopt;
        }
        // The first section with this name wins. A SERVICE_NAME: line without a value is passed
        // over before any comparison, so it cannot match an empty service name.
        if (lines.KeyIs(next, "SERVICE_NAME:") && !lines.Value(next).empty() &&
            ConfigKeyIs(lines.Value(next), serviceName.c_str()))
            break;
    }
    ++next;

    sAgentConfig config;
    // The three arrays run in step with the order of the file's lines: keys 0 and 1 fill
    // addresses, keys 2 to 4 fill ports at i - 2, so GAME_PORT: at i = 3 goes to ports[1]. A new
    // fixed line has to keep that split.
    std::string* const addresses[] = {&config.address, &config.broadcastAddress};
    std::uint16_t* const ports[] = {&config.loginPort, &config.gamePort, &config.logPort};
    const char* const keys[] = {
        "AGENT_DEMON_ADDRESS(IPv4):", "AGENT_BROADCAST_ADDRESS(IPv4):", "LOGIN_PORT:", "GAME_PORT:", "LOG_PORT:"};
    for (std::size_t i = 0; i < std::size(keys); ++i, ++next)
    {
        const std::string& value = lines.Value(next);
        if (lines.Text(next).size() > MAX_LINE || !lines.KeyIs(next, keys[i]) || value.empty())
        {
            error = LineError(next, std::string("expected \"") + keys[i] + " <value>\"");
            return std::nullopt;
        }
        if (i < std::size(addresses))
        {
            if (value.size() > MAX_ADDRESS)
            {
                error = LineError(next, "address longer than 259 characters");
                return std::nullopt;
            }
            *addresses[i] = value;
        }
        else if (!ParseConfigPort(value, *ports[i - std::size(addresses)]))
        {
            error = LineError(next, std::string(keys[i]) + " needs a port from 1 to 65535");
            return std::nullopt;
        }
    }
    // The console endpoint binds exactly the configured address, never a guessed interface.
    if (!IsDottedIpv4(config.address))
    {
        error = "AGENT_DEMON_ADDRESS(IPv4): needs a dotted IPv4 address";
        return std::nullopt;
    }

    // The first line that is none of these settings ends the loop, so a setting written after the
    // first MANAGE_SERVER: entry is read as entry tokens instead.
    for (; next < lines.Size(); ++next)
    {
        if (lines.KeyIs(next, "OPERATOR_ALLOW:"))
        {
            // Two words means the key and one value, so a list with a blank after a comma is
            // refused.
            if (lines.Words(next).size() != 2 || !ParseOperatorAllow(lines.Value(next), config.operatorAllow))
            {
                error = LineError(next, "OPERATOR_ALLOW: needs a comma-separated list of IPv4 addresses or networks");
                return std::nullopt;
            }
        }
        else if (const eLinkSettingLine link = ReadLinkSettingLine(lines.Words(next), config.link, error);
                 link != eLinkSettingLine::OTHER)
        {
            if (link == eLinkSettingLine::BAD)
            {
                error = LineError(next, error);
                return std::nullopt;
            }
        }
        else if (lines.KeyIs(next, "MAX_CONNECTIONS:"))
        {
            std::string reason;
            if (lines.Words(next).size() != 2 ||
                !ParseConnectionLimit(MAX_CONNECTIONS_KEY, lines.Value(next), config.maxConnections, reason))
            {
                error = LineError(next, reason.empty() ? "MAX_CONNECTIONS: needs one number" : reason);
                return std::nullopt;
            }
        }
        else
            break;
    }

    // The entries are read as one stream of tokens, so an entry may span lines.
    std::vector<std::string> stream;
    for (; next < lines.Size(); ++next)
    {
        if (lines.KeyIs(next, "SERVICE_NAME:"))
            break; // the next agent's section
        if (lines.Text(next).size() > MAX_LINE)
        {
            error = LineError(next, "longer than 259 characters");
            return std::nullopt;
        }
        stream.insert(stream.end(), lines.Words(next).begin(), lines.Words(next).end());
    }
    // Three tokens make one entry, and reading stops after the tenth, leaving later tokens
    // unchecked. With five tokens the second entry starts at i = 3, and i + 2 = 5 reaches the end,
    // so it is refused as incomplete.
    for (std::size_t i = 0; i < stream.size() && config.managed.size() < MAX_MANAGED; i += 3)
    {
        if (!ConfigKeyIs(stream[i], "MANAGE_SERVER:"))
        {
            error = "expected \"MANAGE_SERVER:\" where \"" + stream[i] + "\" stands";
            return std::nullopt;
        }
        if (i + 2 >= stream.size() || stream[i + 1].size() > MAX_SERVER_NAME ||
            stream[i + 2].size() > MAX_SERVER_ADDRESS)
        {
            error = "\"MANAGE_SERVER:\" needs a service name of at most 99 characters and an address of at most 49";
            return std::nullopt;
        }
        config.managed.push_back({stream[i + 1], stream[i + 2]});
    }
    return config;
}

std::optional<sAgentConfig> cAgentConfig::Load(const std::string& path, const std::string& serviceName,
                                               std::string& error)
{
    const auto lines = cConfigLines::Load(path, error);
    auto config = lines ? Read(*lines, serviceName, error) : std::nullopt;
    // The key is loaded only once the section has proved valid, and a failure there discards the
    // whole configuration.
    return config && LoadLinkKey(config->link, error) ? config : std::nullopt;
}

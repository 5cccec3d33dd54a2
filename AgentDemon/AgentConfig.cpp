#include "AgentDemon/AgentConfig.h"

#include <arpa/inet.h>
#include <strings.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace
{
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::size_t position = 0;
    while (true)
    {
        position = line.find_first_not_of(" \t\r", position);
        if (position == std::string::npos)
            return tokens;
        const std::size_t end = line.find_first_of(" \t\r", position);
        tokens.push_back(line.substr(position, end - position));
        position = end;
    }
}

bool SameNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool ParsePort(const std::string& text, std::uint16_t& port)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A port that does not fit in 16 bits is refused rather than wrapped onto another port.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 0xFFFF)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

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

cPeerNetworks LoopbackOnly()
{
    cPeerNetworks loopback;
    loopback.Add(0x7F000000, 8);
    return loopback;
}

std::optional<sAgentConfig> cAgentConfig::Parse(const std::string& text, const std::string& serviceName,
                                                std::string& error)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    std::size_t next = 0;
    for (;; ++next)
    {
        if (next >= lines.size())
        {
            error = "no section \"SERVICE_NAME: " + serviceName + "\"";
            return std::nullopt;
        }
        const std::vector<std::string> tokens = Tokens(lines[next]);
        if (tokens.size() >= 2 && SameNoCase(tokens[0], "SERVICE_NAME:") && SameNoCase(tokens[1], serviceName.c_str()))
            break;
    }
    ++next;

    sAgentConfig config;
    std::string* const addresses[] = {&config.address, &config.broadcastAddress};
    std::uint16_t* const ports[] = {&config.loginPort, &config.gamePort, &config.logPort};
    const char* const keys[] = {
        "AGENT_DEMON_ADDRESS(IPv4):", "AGENT_BROADCAST_ADDRESS(IPv4):", "LOGIN_PORT:", "GAME_PORT:", "LOG_PORT:"};
    for (std::size_t i = 0; i < std::size(keys); ++i, ++next)
    {
        const std::vector<std::string> tokens =
            next < lines.size() && lines[next].size() <= MAX_LINE ? Tokens(lines[next]) : std::vector<std::string>{};
        if (tokens.size() < 2 || !SameNoCase(tokens[0], keys[i]))
        {
            error = LineError(next, std::string("expected \"") + keys[i] + " <value>\"");
            return std::nullopt;
        }
        if (i < std::size(addresses))
        {
            if (tokens[1].size() > MAX_ADDRESS)
            {
                error = LineError(next, "address longer than 259 characters");
                return std::nullopt;
            }
            *addresses[i] = tokens[1];
        }
        else if (!ParsePort(tokens[1], *ports[i - std::size(addresses)]))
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

    if (next < lines.size())
    {
        const std::vector<std::string> tokens = Tokens(lines[next]);
        if (!tokens.empty() && SameNoCase(tokens[0], "OPERATOR_ALLOW:"))
        {
            cPeerNetworks allowed;
            if (tokens.size() != 2 || !allowed.Parse(tokens[1]) || allowed.Empty())
            {
                error = LineError(next, "OPERATOR_ALLOW: needs a comma-separated list of IPv4 addresses or networks");
                return std::nullopt;
            }
            config.operatorAllow = allowed;
            ++next;
        }
    }

    // The entries are read as one stream of tokens, so an entry may span lines.
    std::vector<std::string> stream;
    for (; next < lines.size(); ++next)
    {
        std::vector<std::string> tokens = Tokens(lines[next]);
        if (!tokens.empty() && SameNoCase(tokens[0], "SERVICE_NAME:"))
            break; // the next agent's section
        if (lines[next].size() > MAX_LINE)
        {
            error = LineError(next, "longer than 259 characters");
            return std::nullopt;
        }
        stream.insert(stream.end(), tokens.begin(), tokens.end());
    }
    for (std::size_t i = 0; i < stream.size() && config.managed.size() < MAX_MANAGED; i += 3)
    {
        if (!SameNoCase(stream[i], "MANAGE_SERVER:"))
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
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), serviceName, error);
}

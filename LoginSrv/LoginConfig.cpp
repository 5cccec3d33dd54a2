#include "LoginSrv/LoginConfig.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
struct sLine
{
    std::string key, value;
};

std::vector<sLine> SplitLines(const std::string& text)
{
    std::vector<sLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        sLine entry;
        words >> entry.key >> entry.value;
        lines.push_back(entry);
    }
    return lines;
}

bool KeyIs(const sLine& line, const char* key) { return strcasecmp(line.key.c_str(), key) == 0; }

bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10)
        return false;
    errno = 0;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return errno == 0 && value <= max;
}
} // namespace

std::optional<sLoginConfig> cLoginConfig::Parse(const std::string& text, std::string& error)
{
    const std::vector<sLine> lines = SplitLines(text);
    sLoginConfig config;
    const struct
    {
        const char* key;
        std::string* value;
    } required[] = {
        {"LOGIN_SERVER_ADDRESS(IPv4):", &config.serverAddress},
        {"LOGIN_BROADCAST_RECV(IPv4):", &config.broadcastRecv},
        {"LOGIN_BROADCAST_SEND(IPv4):", &config.broadcastSend},
    };
    for (std::size_t i = 0; i < std::size(required); ++i)
    {
        if (i >= lines.size() || !KeyIs(lines[i], required[i].key) || lines[i].value.empty() ||
            lines[i].value.size() > MAX_ADDRESS)
        {
            error = std::string("line ") + std::to_string(i + 1) + " must be \"" + required[i].key + " <address>\"";
            return std::nullopt;
        }
        *required[i].value = lines[i].value;
    }

    const struct
    {
        const char* key;
        std::uint16_t* port;
    } ports[] = {{"LOGIN_PORT:", &config.loginPort}, {"GAME_PORT:", &config.gamePort}, {"LOG_PORT:", &config.logPort}};
    std::size_t next = 3;
    for (const auto& port : ports)
    {
        if (next >= lines.size() || !KeyIs(lines[next], port.key))
            break;
        unsigned long value = 0;
        // A port that does not fit in 16 bits is refused rather than wrapped onto another port.
        if (!ParseNumber(lines[next].value, 0xFFFF, value) || value == 0)
        {
            error = std::string(port.key) + " needs a port from 1 to 65535";
            return std::nullopt;
        }
        *port.port = std::uint16_t(value);
        ++next;
    }
    if (next == 6 && next < lines.size() && KeyIs(lines[next], "GAME_LOGIN_CHECK:"))
    {
        unsigned long value = 0;
        config.gameLoginCheck = ParseNumber(lines[next].value, 0xFFFFFFFFul, value) && (value & 0xFFFF) == 1;
    }

    for (std::size_t i = 3; i < lines.size(); ++i)
    {
        if (KeyIs(lines[i], "OPERATOR_ALLOW:") && !config.operatorAllow.Parse(lines[i].value))
        {
            error = "OPERATOR_ALLOW: needs a comma-separated list of IPv4 addresses or networks";
            return std::nullopt;
        }
        if (KeyIs(lines[i], "PEER_NETWORKS:"))
        {
            cNetworkList check;
            if (!check.Parse(lines[i].value))
            {
                error = "PEER_NETWORKS: needs a comma-separated list of IPv4 addresses or networks";
                return std::nullopt;
            }
            config.peerNetworks = lines[i].value;
        }
    }
    return config;
}

std::optional<sLoginConfig> cLoginConfig::Load(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), error);
}

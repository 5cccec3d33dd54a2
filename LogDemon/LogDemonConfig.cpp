#include "LogDemon/LogDemonConfig.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/net/PeerNetworks.h"

namespace
{
struct sLine
{
    std::string key, value, rest;
};

std::vector<sLine> SplitLines(const std::string& text)
{
    std::vector<sLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // Only what fits the line buffer counts; a longer line is cut, never carried into the next one.
        if (line.size() > cLogDemonConfig::MAX_LINE)
            line.resize(cLogDemonConfig::MAX_LINE);
        std::istringstream words(line);
        sLine entry;
        words >> entry.key >> entry.value;
        std::getline(words, entry.rest);
        lines.push_back(entry);
    }
    return lines;
}

bool KeyIs(const sLine& line, const char* key) { return strcasecmp(line.key.c_str(), key) == 0; }

bool ParsePort(const std::string& text, std::uint16_t& port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value == 0 || value > 0xFFFF)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}
} // namespace

std::optional<sLogDemonConfig> cLogDemonConfig::Parse(const std::string& text, std::string& error)
{
    const std::vector<sLine> lines = SplitLines(text);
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
        if (i >= lines.size() || !KeyIs(lines[i], required[i].key) || lines[i].value.empty() ||
            lines[i].value.size() > MAX_ADDRESS)
        {
            error = "line " + std::to_string(i + 1) + " must be \"" + required[i].key + " <address>\"";
            return std::nullopt;
        }
        *required[i].value = lines[i].value;
    }

    const struct
    {
        const char* key;
        std::uint16_t* port;
    } ports[] = {{"LOGIN_PORT:", &config.loginPort}, {"GAME_PORT:", &config.gamePort}, {"LOG_PORT:", &config.logPort}};
    std::size_t next = std::size(required);
    for (const auto& port : ports)
    {
        if (next >= lines.size() || !KeyIs(lines[next], port.key))
            break;
        // A port that does not fit in 16 bits is refused rather than wrapped onto another port.
        if (!ParsePort(lines[next].value, *port.port))
        {
            error = std::string(port.key) + " needs a port from 1 to 65535";
            return std::nullopt;
        }
        ++next;
    }

    for (std::size_t i = std::size(required); i < lines.size(); ++i)
    {
        if (!KeyIs(lines[i], "PEER_NETWORKS:"))
            continue;
        const std::string networks = lines[i].value + lines[i].rest;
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
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), error);
}

std::string cLogDemonConfig::Locate(const std::string& modulePath, const std::string& currentDirectory,
                                    bool& nextToProgram)
{
    namespace fs = std::filesystem;
    const fs::path beside = fs::path(modulePath).replace_extension(".cfg");
    std::error_code ignored;
    nextToProgram = !modulePath.empty() && fs::is_regular_file(beside, ignored);
    if (nextToProgram)
        return beside.string();
    return (fs::path(currentDirectory) / fs::path(modulePath).stem()).string() + ".cfg";
}

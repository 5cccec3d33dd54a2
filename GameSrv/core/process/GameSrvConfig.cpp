/*
 * Finds one service's section in a configuration stream and fills a GameSrvConfig from it in two
 * stages. The keys of the table come first, one per line and in table order. The first line that
 * does not match an optional key opens the second stage, where the remaining settings may come in
 * any order until the next section or the end of the file. Both stages share the stream, so the
 * line that ended the first is handed over instead of being read again. A bad value stops the
 * reading at once, and values stored before it stay in the config.
 */
#include "GameSrv/core/process/GameSrvConfig.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "GameSrv/services/GameSrvSettings.h"
#include "common/ConfigLines.h"
#include "common/net/PeerNetworks.h"

namespace
{
struct Key
{
    const char* name;
    bool text; // a text value, bounded by its field
    bool required;
};

// The row order is both the order of lines in the file and the index that Store switches on, so a
// new row must be matched there. Optional rows stay last, because the first one missing ends this
// stage and a required row after it would go unchecked.
constexpr Key KEYS[] = {
    {"SERVER_NO:", false, true},
    {"CHANNEL_NO:", false, true},
    {"GAME_SERVER_ADDRESS(IPv4):", true, true},
    {"GAME_BROADCAST_RECV(IPv4):", true, true},
    {"GAME_BROADCAST_SEND(IPv4):", true, true},
    {"GAME_FIREWALL(IPv4):", true, true},
    {"GAME_BILLING(IPv4):", true, false},
    {"LOGIN_PORT:", false, false},
    {"GAME_PORT:", false, false},
    {"LOG_PORT:", false, false},
};

// Where each key's value goes, by its place in KEYS.
void Store(GameSrvConfig& config, std::size_t index, const std::vector<std::string>& tokens)
{
    // The caller has checked that there are at least two words.
    const std::string& value = tokens[1];
    switch (index)
    {
    case 0: config.serverNo = ParseConfigNumber(value); break;
    case 1: config.channelNo = ParseConfigNumber(value); break;
    case 2: config.serverAddress = value; break;
    case 3: config.broadcastRecv = value; break;
    case 4: config.broadcastSend = value; break;
    case 5: config.firewall = value; break;
    case 6:
        config.billingAddress = value;
        // The billing port is an optional third word on the address line; without it the port is
        // 0.
        config.billingPort = tokens.size() > 2 ? ParseConfigNumber(tokens[2]) : 0;
        break;
    case 7: config.loginPort = static_cast<std::uint16_t>(ParseConfigNumber(value)); break;
    case 8: config.gamePort = static_cast<std::uint16_t>(ParseConfigNumber(value)); break;
    case 9: config.logPort = static_cast<std::uint16_t>(ParseConfigNumber(value)); break;
    }
}

// Digits only, 1 to maximum (at most three digits).
bool ParseSmallNumber(const std::string& text, std::uint32_t maximum, std::uint32_t& value)
{
    // The length limit keeps std::stoul within range, and the digit test refuses signs and blanks.
    // Leading zeros pass, so "007" gives 7.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = static_cast<std::uint32_t>(std::stoul(text));
    return value >= 1 && value <= maximum;
}

constexpr const char* PEER_NETWORKS_KEY = "PEER_NETWORKS:";
constexpr const char* OPERATOR_ALLOW_KEY = "OPERATOR_ALLOW:";

// The rest of the section from `line` on, where the optional lines may stand anywhere; the last of each counts.
eConfigResult ReadNetworkLines(std::istream& file, std::string line, GameSrvConfig& config, std::string& failedKey)
{
    // The first line was already read by the caller, so it is handled before the next is fetched.
    // Each `continue` goes to the getline in the loop condition and so moves on by one line.
    do
    {
        const std::vector<std::string> tokens = ConfigWords(line);
        if (tokens.empty())
            continue;
        // The next service's section begins here, and its lines must not change this config.
        if (ConfigKeyIs(tokens[0], "SERVICE_NAME:"))
            break;
        const eLinkSettingLine link = ReadLinkSettingLine(tokens, config.link, failedKey);
        if (link == eLinkSettingLine::BAD)
            return eConfigResult::BAD_LINK;
        if (link == eLinkSettingLine::READ)
            continue;
        const bool maxConnections = ConfigKeyIs(tokens[0], MAX_CONNECTIONS_KEY);
        if (maxConnections || ConfigKeyIs(tokens[0], MAX_PER_ADDRESS_KEY))
        {
            const char* key = maxConnections ? MAX_CONNECTIONS_KEY : MAX_PER_ADDRESS_KEY;
            std::string reason;
            // Exactly one value is allowed: a key alone or with a further word is refused like a
            // bad number.
            if (tokens.size() != 2 ||
                !ParseConnectionLimit(key, tokens[1], maxConnections ? config.maxConnections : config.maxPerAddress,
                                      reason))
            {
                failedKey = key;
                return eConfigResult::BAD_LIMIT;
            }
            continue;
        }
        if (ConfigKeyIs(tokens[0], PVP_CLOCK_RATE_KEY))
        {
            // ParseSmallNumber writes its result before the range check, so the local keeps a
            // refused rate such as 0 out of the config.
            std::uint32_t rate = 0;
            if (tokens.size() != 2 || !ParseSmallNumber(tokens[1], PVP_CLOCK_RATE_MAX, rate))
            {
                failedKey = PVP_CLOCK_RATE_KEY;
                return eConfigResult::BAD_CLOCK_RATE;
            }
            config.pvpClockRate = rate;
            continue;
        }
        if (ConfigKeyIs(tokens[0], MONSTER_DECIDERS_KEY))
        {
            if (tokens.size() != 2 || !ParseSmallNumber(tokens[1], MONSTER_DECIDERS_MAX, config.monsterDeciders))
            {
                failedKey = MONSTER_DECIDERS_KEY;
                return eConfigResult::BAD_DECIDERS;
            }
            continue;
        }
        const bool peers = ConfigKeyIs(tokens[0], PEER_NETWORKS_KEY);
        // Lines with any other key are passed over without an error.
        if (!peers && !ConfigKeyIs(tokens[0], OPERATOR_ALLOW_KEY))
            continue;
        std::string list;
        // The line was split into words, so the list is joined again with single spaces before it
        // is parsed as a whole.
        for (std::size_t i = 1; i < tokens.size(); ++i)
            list += (i > 1 ? " " : "") + tokens[i];
        cPeerNetworks networks;
        // A peer line must name at least one network, since an empty peerNetworks text stands for
        // the default.
        const bool valid = peers ? networks.Parse(list) && !networks.Empty() : ParseOperatorAllow(list, networks);
        if (!valid)
        {
            failedKey = peers ? PEER_NETWORKS_KEY : OPERATOR_ALLOW_KEY;
            return eConfigResult::BAD_NETWORKS;
        }
        // The peer list is kept as text once it has parsed; the operator list is kept in parsed
        // form.
        if (peers)
            config.peerNetworks = list;
        else
            config.operatorAllow = networks;
    } while (std::getline(file, line));
    return eConfigResult::OK;
}
} // namespace

// Reads the leading number and ignores what follows it: "12ab" gives 12 and "abc" gives 0, with no
// sign of an error. Larger values are held at the limits, so 99999999999 becomes 2147483647.
std::int32_t ParseConfigNumber(const std::string& text)
{
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(value);
}

eConfigResult ReadGameSrvConfig(std::istream& file, const std::string& serviceName, GameSrvConfig& config,
                                std::string& failedKey)
{
    std::string line;
    bool found = false;
    while (!found && std::getline(file, line))
    {
        std::vector<std::string> tokens = ConfigWords(line);
        // The first section with this name is taken; a SERVICE_NAME line without a value never
        // matches.
        found = tokens.size() >= 2 && ConfigKeyIs(tokens[0], "SERVICE_NAME:") &&
                ConfigKeyIs(tokens[1], serviceName.c_str());
    }
    if (!found)
        return eConfigResult::NO_SECTION;

    for (std::size_t index = 0; index < std::size(KEYS); ++index)
    {
        const Key& key = KEYS[index];
        std::vector<std::string> tokens;
        // A key line without its value counts as a misplaced key.
        bool present =
            std::getline(file, line) && (tokens = ConfigWords(line)).size() >= 2 && ConfigKeyIs(tokens[0], key.name);
        if (!present)
        {
            // The line just read may already be a setting of the second stage, such as
            // MAX_CONNECTIONS right after the firewall line, so it is passed on and not lost.
            if (!key.required)
                return ReadNetworkLines(file, line, config, failedKey);
            failedKey = key.name;
            return eConfigResult::MISSING_KEY;
        }
        if (key.text && tokens[1].size() > TEXT_FIELD_LIMIT)
        {
            failedKey = key.name;
            return eConfigResult::VALUE_TOO_LONG;
        }
        Store(config, index, tokens);
    }
    // With every key matched a fresh line is needed; the end of the file here is fine, since what
    // could follow is optional.
    return std::getline(file, line) ? ReadNetworkLines(file, line, config, failedKey) : eConfigResult::OK;
}

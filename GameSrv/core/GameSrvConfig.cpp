/*
 * Loads one server's settings from a line-based text stream. ReadGameSrvConfig skips to the
 * SERVICE_NAME: line that carries the wanted name, then expects the KEYS entries on the lines
 * right after it, one per line and in table order. Store puts each accepted value into its field,
 * using ParseConfigNumber for numbers. Fields are written as lines are read, so after a failure
 * the caller's config may be partly filled.
 */
#include "GameSrv/core/GameSrvConfig.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "GameSrv/core/GameSrvSettings.h"
#include "common/ConfigLines.h"

namespace
{
struct Key
{
    const char* name;
    bool text; // a text value, bounded by its field
    bool required;
};

// The order binds two places: ReadGameSrvConfig matches consecutive lines against it, and Store
// switches on the same index. Moving or inserting a key means renumbering the cases there.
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
    {"OPERATOR_ALLOW:", false, false},
};

// Where each key's value goes, by its place in KEYS; false for a value its key cannot take.
bool Store(GameSrvConfig& config, std::size_t index, const std::vector<std::string>& tokens)
{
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
        config.billingPort = tokens.size() > 2 ? ParseConfigNumber(tokens[2]) : 0;
        break;
    case 7: config.loginPort = static_cast<std::uint16_t>(ParseConfigNumber(value)); break;
    case 8: config.gamePort = static_cast<std::uint16_t>(ParseConfigNumber(value)); break;
    case 9: config.logPort = static_cast<std::uint16_t>(ParseConfigNumber(value)); break;
    default:
    {
        // ConfigWords has split the line, so a list written with blanks is joined again from the
        // words after the key: "a," and "b" become "a, b ".
        std::string list;
        for (std::size_t i = 1; i < tokens.size(); ++i)
            list += tokens[i] + " ";
        return ParseOperatorAllow(list, config.operatorAllow);
    }
    }
    return true;
}
} // namespace

std::int32_t ParseConfigNumber(const std::string& text)
{
    // Text that does not start with a number gives 0. strtoll stops at its own limits, so
    // 3000000000 and far longer numbers both end as INT_MAX.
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
    // found is tested before getline, so the line after the section header stays unread for the
    // first key.
    while (!found && std::getline(file, line))
    {
        std::vector<std::string> tokens = ConfigWords(line);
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
            // The first absent optional key ends the read successfully. Its line is already
            // consumed and is not tried against later keys, whose fields keep what config held on
            // entry.
            if (!key.required)
                return eConfigResult::OK;
            failedKey = key.name;
            return eConfigResult::MISSING_KEY;
        }
        if (key.text && tokens[1].size() > TEXT_FIELD_LIMIT)
        {
            failedKey = key.name;
            return eConfigResult::VALUE_TOO_LONG;
        }
        if (!Store(config, index, tokens))
        {
            failedKey = key.name;
            return eConfigResult::BAD_VALUE;
        }
    }
    return eConfigResult::OK;
}

/*
 * Finds, checks and parses the file that holds the database login. Find chooses the file, Load
 * tests its type and mode before reading it, and Parse extracts the name and password. Buffers
 * that held secret text are overwritten along the way; the caller owns the returned login and
 * calls Wipe when done with it.
 */
#include "LogDemon/LogSecrets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
void WipeString(std::string& text)
{
    // Writing through a volatile pointer keeps the compiler from dropping the stores as useless
    // before the clear.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}
} // namespace

void sLogDbLogin::Wipe()
{
    WipeString(password);
}

std::optional<sLogDbLogin> cLogSecrets::Parse(const std::string& text, std::string& error)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // The first colon ends the key, so a value may itself contain colons. Keys must match
        // exactly, as they are neither trimmed nor case-folded.
        const auto colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        // For a blank value find_last_not_of returns npos, and npos + 1 is 0, so nothing remains.
        // A trailing carriage return is removed too.
        value.erase(value.find_last_not_of(" \t\r") + 1);
        // A repeated key keeps its last value.
        values[line.substr(0, colon)] = value;
        WipeString(line);
    }
    // The fallback applies only when the first key is absent; a present but blank one counts. Name
    // and password are looked up independently.
    auto pick = [&](const char* key, const char* fallback) {
        auto it = values.find(key);
        if (it == values.end())
            it = values.find(fallback);
        return it != values.end() ? it->second : std::string();
    };
    sLogDbLogin login{pick("NYRA_LOGDB_USER", "DB_USER"), pick("NYRA_LOGDB_PASSWORD", "DB_PASSWORD")};
    for (auto& entry : values)
        WipeString(entry.second);
    if (login.user.empty())
    {
        error = "no log database login name in the secrets";
        login.Wipe();
        return std::nullopt;
    }
    return login;
}

std::optional<sLogDbLogin> cLogSecrets::Load(const std::string& path, std::string& error)
{
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (code || !std::filesystem::is_regular_file(status))
    {
        error = "cannot read " + path;
        return std::nullopt;
    }
    using std::filesystem::perms;
    // Any group or other permission bit is enough to refuse the file: 0640 fails on the group's
    // read bit, while 0600 and 0400 pass.
    if ((status.permissions() & (perms::group_all | perms::others_all)) != perms::none)
    {
        error = path + " may be read by others: it must be mode 0600";
        return std::nullopt;
    }
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    std::string content = text.str();
    auto login = Parse(content, error);
    WipeString(content);
    return login;
}

std::optional<sLogDbLogin> cLogSecrets::Find(const std::string& configPath, std::string& error)
{
    const std::string own = std::filesystem::path(configPath).replace_extension(".secret").string();
    std::error_code code;
    // An existing own file decides the outcome: if Load refuses it, the shared file is not tried.
    if (std::filesystem::exists(own, code))
        return Load(own, error);
    if (const char* shared = std::getenv("NYRA_DB_SECRET"); shared && *shared)
        return Load(shared, error);
    error = "no " + own + " and NYRA_DB_SECRET is not set";
    return std::nullopt;
}

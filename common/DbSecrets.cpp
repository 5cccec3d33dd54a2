/*
 * Find picks the secret file, Load checks its mode and reads it, and Parse turns the text into
 * pairs kept in file order, which Get searches by key. Values handed out by Get and Value are
 * copies that the destructor does not reach, so wiping them is up to the caller.
 */
#include "common/DbSecrets.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "common/TextFile.h"

namespace fs = std::filesystem;

void WipeSecret(std::string& text)
{
    // Writing through volatile keeps the compiler from dropping stores to a text that is not read
    // again.
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
}

cDbSecrets::~cDbSecrets() { Wipe(); }

cDbSecrets& cDbSecrets::operator=(cDbSecrets&& other) noexcept
{
    if (this != &other)
    {
        // The old values are overwritten first, since moving the vector in would merely free them.
        Wipe();
        mValues = std::move(other.mValues);
    }
    return *this;
}

void cDbSecrets::Wipe()
{
    for (auto& entry : mValues)
        WipeSecret(entry.second);
    mValues.clear();
}

cDbSecrets cDbSecrets::Parse(const std::string& text)
{
    cDbSecrets secrets;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        const std::size_t start = line.find_first_not_of(" \t");
        const std::size_t colon = line.find(':');
        if (start != std::string::npos && line[start] != '#' && colon != std::string::npos && colon >= start)
        {
            // Only the first colon separates, so a value may contain more of them. "  USER : bob "
            // gives the key "USER" and the value "bob".
            std::string key = line.substr(start, colon - start);
            key.erase(key.find_last_not_of(" \t") + 1);
            const std::size_t from = line.find_first_not_of(" \t", colon + 1);
            const std::size_t to = line.find_last_not_of(" \t\r");
            // For "KEY:\r" the forward search stops at the '\r' and the backward one at the colon,
            // so to < from marks an empty value.
            std::string value = from == std::string::npos || to < from ? std::string() : line.substr(from, to - from + 1);
            secrets.mValues.emplace_back(std::move(key), std::move(value));
        }
        WipeSecret(line);
    }
    return secrets;
}

std::optional<cDbSecrets> cDbSecrets::Load(const std::string& path, std::string& error)
{
    std::error_code code;
    const auto status = fs::status(path, code);
    if (code || !fs::is_regular_file(status))
    {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // One group or other bit is enough to refuse, even execute: 0600 and 0400 pass, 0640 and 0601
    // do not.
    if ((status.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
    {
        error = path + " may be read by others: it must be mode 0600";
        return std::nullopt;
    }
    std::string text;
    if (!ReadTextFile(path, text, error))
        return std::nullopt;
    std::optional<cDbSecrets> secrets(Parse(text));
    WipeSecret(text);
    return secrets;
}

std::optional<cDbSecrets> cDbSecrets::Find(const std::string& configPath, std::string& error)
{
    const std::string own = fs::path(configPath).replace_extension(".secret").string();
    std::error_code code;
    // Once this file exists its result is final: a refused file is an error and does not lead on
    // to the environment variable.
    if (fs::exists(own, code))
        return Load(own, error);
    if (const char* shared = std::getenv("NYRA_DB_SECRET"); shared && *shared)
        return Load(shared, error);
    error = "no " + own + " and NYRA_DB_SECRET is not set";
    return std::nullopt;
}

bool cDbSecrets::Get(const char* key, std::string& value) const
{
    // Searching from the back makes the last of several equal keys win.
    for (auto entry = mValues.rbegin(); entry != mValues.rend(); ++entry)
    {
        if (::strcasecmp(entry->first.c_str(), key) == 0)
        {
            value = entry->second;
            return true;
        }
    }
    return false;
}

std::string cDbSecrets::Value(const char* key, const char* fallback) const
{
    std::string value;
    // A key present with an empty value counts as found, so the fallback is not tried.
    if (!Get(key, value))
        Get(fallback, value);
    return value;
}

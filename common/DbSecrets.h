#pragma once
// Database logins kept out of the configuration file, the command line and every printed or logged line. Read
// from "<program>.secret" next to the configuration file, else from the file the environment variable
// NYRA_DB_SECRET names; a file that group or others may read is refused. Lines "KEY: value" (the rest of the
// line, so a password may hold blanks); keys compared without case, the last of a key counts, lines starting with
// '#' are comments. The texts are overwritten before they are dropped.
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Overwrites a secret text, then empties it.
void WipeSecret(std::string& text);

class cDbSecrets
{
public:
    cDbSecrets() = default;
    cDbSecrets(cDbSecrets&& other) noexcept : mValues(std::move(other.mValues)) {}
    cDbSecrets& operator=(cDbSecrets&& other) noexcept;
    cDbSecrets(const cDbSecrets&) = delete;
    cDbSecrets& operator=(const cDbSecrets&) = delete;
    ~cDbSecrets();

    static cDbSecrets Parse(const std::string& text);
    // The file's mode is checked: owner-only access is required.
    static std::optional<cDbSecrets> Load(const std::string& path, std::string& error);
    // "<configuration path without its extension>.secret" when it exists, else $NYRA_DB_SECRET.
    static std::optional<cDbSecrets> Find(const std::string& configPath, std::string& error);

    // The value of `key` when the file has that key.
    bool Get(const char* key, std::string& value) const;
    // The value of `key`, else of `fallback`, else empty.
    std::string Value(const char* key, const char* fallback) const;

private:
    void Wipe();

    std::vector<std::pair<std::string, std::string>> mValues;
};

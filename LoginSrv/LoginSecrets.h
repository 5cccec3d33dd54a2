#pragma once
// The login names and passwords of the two databases: settings kept out of the configuration file and the
// command line. Read from "<program>.secret" next to the configuration file, else from the file the environment
// variable NYRA_DB_SECRET names; a file that others may read is refused. Keys: "WEB_MEMBERDB_USER:",
// "WEB_MEMBERDB_PASSWORD:", "NYRA_MEMBERDB_USER:", "NYRA_MEMBERDB_PASSWORD:", each falling back to "DB_USER:" and
// "DB_PASSWORD:". Never printed or logged.
#include <optional>
#include <string>

struct sDbLogin
{
    std::string user;
    std::string password;
};

struct sLoginSecrets
{
    sDbLogin web;
    sDbLogin member;
    void Wipe();
};

class cLoginSecrets
{
public:
    static std::optional<sLoginSecrets> Parse(const std::string& text, std::string& error);
    // The file's mode is checked: owner-only access is required.
    static std::optional<sLoginSecrets> Load(const std::string& path, std::string& error);
    // "<configuration path without extension>.secret" when it exists, else $NYRA_DB_SECRET.
    static std::optional<sLoginSecrets> Find(const std::string& configPath, std::string& error);
};

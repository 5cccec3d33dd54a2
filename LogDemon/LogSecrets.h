#pragma once
// The log database's login name and password: settings kept out of the configuration file and the command
// line. Read from "<configuration path without extension>.secret", else from the file the environment
// variable NYRA_DB_SECRET names; a file that others may read is refused. Keys "NYRA_LOGDB_USER:" and
// "NYRA_LOGDB_PASSWORD:", falling back to "DB_USER:" and "DB_PASSWORD:". Never printed or logged.
#include <optional>
#include <string>

struct sLogDbLogin
{
    std::string user;
    std::string password;
    void Wipe();
};

class cLogSecrets
{
public:
    static std::optional<sLogDbLogin> Parse(const std::string& text, std::string& error);
    static std::optional<sLogDbLogin> Load(const std::string& path, std::string& error);
    static std::optional<sLogDbLogin> Find(const std::string& configPath, std::string& error);
};

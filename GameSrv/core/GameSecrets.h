#pragma once
// The database login of the world server (one name and password for both data sources): a setting kept out of
// the configuration file, the command line and every printed or logged line. Read from "<program>.secret" next to
// the configuration file, else from the file that the environment variable NYRA_DB_SECRET names. Lines
// "DB_USER: <name>" and "DB_PASSWORD: <password>" (the rest of the line, so a password may hold blanks); the file
// must not be readable by group or others.
#include <optional>
#include <string>

struct GameSecrets
{
    std::string user;
    std::string password;

    // Overwrites the texts before they are dropped.
    void Wipe();
};

class cGameSecrets
{
public:
    static std::optional<GameSecrets> Parse(const std::string& text, std::string& error);
    static std::optional<GameSecrets> Load(const std::string& path, std::string& error);
    // "<configuration path without its extension>.secret" when it exists, else $NYRA_DB_SECRET.
    static std::optional<GameSecrets> Find(const std::string& configPath, std::string& error);
};

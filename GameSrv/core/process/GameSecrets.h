#pragma once
// The database login of the world server (one name and password for both data sources), from the program's
// secrets file (common/DbSecrets.h): lines "DB_USER: <name>" and "DB_PASSWORD: <password>".
#include <optional>
#include <string>

#include "common/DbSecrets.h"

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
    static std::optional<GameSecrets> From(const cDbSecrets& file, std::string& error);
    static std::optional<GameSecrets> Find(const std::string& configPath, std::string& error);
};

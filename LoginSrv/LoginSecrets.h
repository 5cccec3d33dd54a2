#pragma once
// The login names and passwords of the two databases, from the program's secrets file (common/DbSecrets.h). Keys:
// "WEB_MEMBERDB_USER:", "WEB_MEMBERDB_PASSWORD:", "NYRA_MEMBERDB_USER:", "NYRA_MEMBERDB_PASSWORD:", each falling
// back to "DB_USER:" and "DB_PASSWORD:".
#include <optional>
#include <string>

#include "common/DbSecrets.h"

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
    static std::optional<sLoginSecrets> From(const cDbSecrets& file, std::string& error);
    static std::optional<sLoginSecrets> Load(const std::string& path, std::string& error);
    static std::optional<sLoginSecrets> Find(const std::string& configPath, std::string& error);
};

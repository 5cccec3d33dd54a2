/*
 * Turns the keys of a secrets file into one login for the web database and one for the member
 * database, or into an error text. Load and Find differ in how they reach the file, and both hand
 * it to From.
 */
#include "LoginSrv/LoginSecrets.h"

#include "common/db/SQLTimeLimitsSetting.h"

void sLoginSecrets::Wipe()
{
    WipeSecret(web.password);
    WipeSecret(member.password);
}

std::optional<sLoginSecrets> cLoginSecrets::From(const cDbSecrets& file, std::string& error)
{
    sLoginSecrets secrets{{file.Value("WEB_MEMBERDB_USER", "DB_USER"), file.Value("WEB_MEMBERDB_PASSWORD", "DB_PASSWORD")},
                          {file.Value("NYRA_MEMBERDB_USER", "DB_USER"), file.Value("NYRA_MEMBERDB_PASSWORD", "DB_PASSWORD")}};
    // One missing name fails the whole set, while an empty password passes.
    if (secrets.web.user.empty() || secrets.member.user.empty())
    {
        error = "no database login name in the secrets";
        secrets.Wipe();
        return std::nullopt;
    }
    return secrets;
}

std::optional<sLoginSecrets> cLoginSecrets::Load(const std::string& path, std::string& error)
{
    const auto file = cDbSecrets::Load(path, error);
    return file ? From(*file, error) : std::nullopt;
}

// The program's own file also sets the database connections' time limits.
std::optional<sLoginSecrets> cLoginSecrets::Find(const std::string& configPath, std::string& error)
{
    const auto file = cDbSecrets::Find(configPath, error);
    // The limits are set before From runs, so a refused limit yields no logins.
    return file && SetSQLTimeLimits(*file, error) ? From(*file, error) : std::nullopt;
}

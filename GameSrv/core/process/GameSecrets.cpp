/*
 * Takes the database login out of the secrets file and hands it on when both name and password are
 * there; the file's SQL time limits must be accepted first, or no login is read.
 */
#include "GameSrv/core/process/GameSecrets.h"

#include "common/db/SQLTimeLimitsSetting.h"

void GameSecrets::Wipe()
{
    WipeSecret(user);
    WipeSecret(password);
}

std::optional<GameSecrets> cGameSecrets::From(const cDbSecrets& file, std::string& error)
{
    GameSecrets secrets;
    const bool haveUser = file.Get("DB_USER", secrets.user);
    const bool havePassword = file.Get("DB_PASSWORD", secrets.password);
    if (!haveUser || !havePassword)
    {
        // One half may have been read already, so it is overwritten before the failure returns.
        secrets.Wipe();
        error = haveUser ? "no DB_PASSWORD: line" : "no DB_USER: line";
        return std::nullopt;
    }
    return secrets;
}

// The program's own file also sets the database connections' time limits.
std::optional<GameSecrets> cGameSecrets::Find(const std::string& configPath, std::string& error)
{
    const auto file = cDbSecrets::Find(configPath, error);
    return file && SetSQLTimeLimits(*file, error) ? From(*file, error) : std::nullopt;
}

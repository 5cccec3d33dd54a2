/*
 * Turns the optional time limit entries of the login file into the process-wide limits of
 * cSQLConnection. A table pairs each key with a field of one local struct, which is handed over in
 * a single step at the end.
 */
#include "common/db/SQLTimeLimitsSetting.h"

#include "common/ConfigLines.h"
#include "common/DbSecrets.h"
#include "common/db/SQLConnection.h"

namespace
{
constexpr unsigned long kMaxSeconds = 3'600;
} // namespace

bool SetSQLTimeLimits(const cDbSecrets& file, std::string& error)
{
    sSQLTimeLimits limits;
    const struct
    {
        const char* key;
        std::uint32_t* seconds;
    } settings[] = {{"DB_CONNECT_SECONDS", &limits.connectSeconds},
                    {"DB_LOGIN_SECONDS", &limits.loginSeconds},
                    {"DB_READ_SECONDS", &limits.readSeconds},
                    {"DB_WRITE_SECONDS", &limits.writeSeconds}};
    for (const auto& setting : settings)
    {
        std::string text;
        unsigned long value = 0;
        // An absent key keeps the default the struct was built with.
        if (!file.Get(setting.key, text))
            continue;
        if (!ParseBoundedNumber(text, kMaxSeconds, value))
        {
            error = std::string(setting.key) + ": needs a number of seconds from 1 to " + std::to_string(kMaxSeconds);
            return false;
        }
        *setting.seconds = static_cast<std::uint32_t>(value);
    }
    // Reached only when no entry was rejected, so a bad fourth value also leaves the first three
    // unapplied.
    cSQLConnection::SetTimeLimits(limits);
    return true;
}

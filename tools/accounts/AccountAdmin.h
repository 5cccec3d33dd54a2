#pragma once
// Account administration on the web member database through its operator procedures. Passwords are made here
// from the system's random source, handed to the caller once, and stored only as their argon2id text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LoginSrv/SQLSession.h"

struct sAccountRow
{
    std::int32_t memberIdx = 0;
    std::string loginId;
    std::uint8_t level = 0;
    std::int32_t age = 0;
    bool blocked = false;
};

class cAccountAdmin
{
public:
    static constexpr const char* DSN = "WEB_MEMBERDB";

    bool Open(const std::string& user, const std::string& password, std::string& error);

    // Creates the account with a fresh random password, which is returned; nothing and the reason on failure.
    std::optional<std::string> Create(const std::string& loginId, std::uint8_t level, std::int32_t age,
                                      std::string& error);
    // Gives the account a fresh random password (and a fresh salt).
    std::optional<std::string> ResetPassword(const std::string& loginId, std::string& error);
    // Creates the account, or gives it a fresh password when the name is taken: its password either way.
    std::optional<std::string> Provide(const std::string& loginId, std::uint8_t level, std::int32_t age,
                                       std::string& error);
    bool Block(const std::string& loginId, bool blocked, std::string& error);
    bool SetLevel(const std::string& loginId, std::uint8_t level, std::string& error);
    std::optional<std::vector<sAccountRow>> List(std::string& error);

    // 12 letters and digits from the system's random source.
    static std::string MakePassword();

private:
    cSQLSession mSession;
};

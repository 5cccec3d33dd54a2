// accounts: the operator's tool for the web member database.
//   accounts create NAME [LEVEL [AGE]]   new account with a random password, printed once
//   accounts password NAME               a new random password, printed once
//   accounts block NAME | unblock NAME
//   accounts level NAME LEVEL            1 game master, 4 player (admitted once the login server takes users)
//   accounts bulk PREFIX COUNT [LEVEL]   PREFIX1 to PREFIXCOUNT, made or given new passwords: "NAME PASSWORD" lines
//   accounts list
// The database login comes from the file NYRA_DB_SECRET names (never from the command line).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LoginSrv/LoginSecrets.h"
#include "tools/accounts/AccountAdmin.h"

namespace
{
// Returns 2 for a wrong command line, so a script can tell it from the 1 that main returns when
// the secrets, the database or an account operation fails.
int Usage()
{
    std::fprintf(stderr, "usage: accounts create NAME [LEVEL [AGE]] | password NAME | block NAME | unblock NAME |\n"
                         "                level NAME LEVEL | bulk PREFIX COUNT [LEVEL] | list\n");
    return 2;
}

// Accepts the text only when strtol uses all of it: "12" passes, while "12x" stops at the x and an
// empty text leaves end at its start, so both fail. A number too big for a long comes back
// clamped, and the limits used here then refuse it. value may be overwritten even on failure, so
// use it only after true.
bool Number(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    const char* path = std::getenv("NYRA_DB_SECRET");
    std::string error;
    // error stays empty when the variable is not set, which is why the message below picks its
    // text by path.
    auto secrets = path ? cLoginSecrets::Load(path, error) : std::nullopt;
    if (!secrets)
    {
        std::fprintf(stderr, "accounts: database login: %s\n", path ? error.c_str() : "NYRA_DB_SECRET is not set");
        return 1;
    }
    cAccountAdmin admin;
    const bool open = admin.Open(secrets->web.user, secrets->web.password, error);
    // Done before open is tested, so that the failure path is covered too; nothing after this may
    // read the login from secrets.
    secrets->Wipe();
    if (!open)
    {
        std::fprintf(stderr, "accounts: %s\n", error.c_str());
        return 1;
    }

    // Tested before the argc < 3 check because list is the one command that takes no name.
    if (command == "list" && argc == 2)
    {
        const auto rows = admin.List(error);
        if (!rows)
        {
            std::fprintf(stderr, "accounts: %s\n", error.c_str());
            return 1;
        }
        for (const sAccountRow& row : *rows)
            std::printf("%d %s level %u age %d%s\n", row.memberIdx, row.loginId.c_str(), row.level, row.age,
                        row.blocked ? " blocked" : "");
        return 0;
    }
    if (argc < 3)
        return Usage();
    const std::string name = argv[2];
    if (command == "create" && argc <= 5)
    {
        long level = 3, age = 20;
        // The limits keep the casts below exact: a level of 256 would become 0 in a std::uint8_t.
        // An argument left out keeps its default.
        if ((argc > 3 && !Number(argv[3], 0, 255, level)) || (argc > 4 && !Number(argv[4], 0, 200, age)))
            return Usage();
        const auto password = admin.Create(name, std::uint8_t(level), std::int32_t(age), error);
        if (!password)
        {
            std::fprintf(stderr, "accounts: %s\n", error.c_str());
            return 1;
        }
        std::printf("account %s password %s\n", name.c_str(), password->c_str());
        return 0;
    }
    if (command == "password" && argc == 3)
    {
        const auto password = admin.ResetPassword(name, error);
        if (!password)
        {
            std::fprintf(stderr, "accounts: %s\n", error.c_str());
            return 1;
        }
        std::printf("account %s password %s\n", name.c_str(), password->c_str());
        return 0;
    }
    if (command == "level" && argc == 4)
    {
        long level = 0;
        if (!Number(argv[3], 0, 255, level))
            return Usage();
        if (!admin.SetLevel(name, std::uint8_t(level), error))
        {
            std::fprintf(stderr, "accounts: %s\n", error.c_str());
            return 1;
        }
        std::printf("account %s level %ld\n", name.c_str(), level);
        return 0;
    }
    if (command == "bulk" && (argc == 4 || argc == 5))
    {
        long count = 0, level = 3;
        if (!Number(argv[3], 1, 10'000, count) || (argc == 5 && !Number(argv[4], 0, 255, level)))
            return Usage();
        // The number is appended without padding: prefix "test" and count 3 give test1, test2 and
        // test3. The first failure ends the run, but accounts already printed keep their new
        // passwords; running the command again replaces those once more, since Provide also takes
        // existing names.
        for (long i = 1; i <= count; ++i)
        {
            const std::string account = name + std::to_string(i);
            const auto password = admin.Provide(account, std::uint8_t(level), 20, error);
            if (!password)
            {
                std::fprintf(stderr, "accounts: %s: %s\n", account.c_str(), error.c_str());
                return 1;
            }
            std::printf("%s %s\n", account.c_str(), password->c_str());
        }
        return 0;
    }
    if ((command == "block" || command == "unblock") && argc == 3)
    {
        if (!admin.Block(name, command == "block", error))
        {
            std::fprintf(stderr, "accounts: %s\n", error.c_str());
            return 1;
        }
        // The command word itself makes the message: "block" prints as "blocked", "unblock" as
        // "unblocked".
        std::printf("account %s %sed\n", name.c_str(), command.c_str());
        return 0;
    }
    // Reached for an unknown command or a wrong argument count, by which time the database session
    // is already open.
    return Usage();
}

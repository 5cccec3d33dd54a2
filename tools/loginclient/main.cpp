// loginclient: logs in to Gatehost with the login protocol and prints the result and the server list; with -s it
// also chooses a server and prints the hand-over address. The password comes from the environment variable
// NYRA_LOGIN_PASSWORD or the first line of standard input, never from the command line. With -m and no account it
// sets the login mode instead, as the operators' console's buttons do (gm, pf, user or all).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "tools/loginclient/LoginClient.h"

namespace
{
// Returns 2 for a wrong command line, while main returns 1 when the connection, the login or a
// request fails.
int Usage()
{
    std::fprintf(stderr, "usage: loginclient [-h host] [-p port] [-k keyfile] [-s server] ACCOUNT\n"
                         "       password from NYRA_LOGIN_PASSWORD or the first line of standard input\n"
                         "       loginclient [-h host] [-p port] -m gm|pf|user|all\n");
    return 2;
}

// The console's login modes by the names of its buttons; nothing for another name.
std::optional<std::uint32_t> ModeNamed(const std::string& name)
{
    // The position is the mode number sent to the server, so the order matters: "gm" is 0 and
    // "all" is 3.
    static constexpr const char* kNames[] = {"gm", "pf", "user", "all"};
    for (std::uint32_t mode = 0; mode < std::size(kNames); ++mode)
        if (name == kNames[mode])
            return mode;
    return std::nullopt;
}
} // namespace

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1", keyFile = cLoginCipher::KEY_FILE, account;
    unsigned long port = kLoginPort, server = 0;
    std::optional<std::uint32_t> mode;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option given last has no value and fails this test; its leading dash then keeps it
        // from being taken as the account, and it ends in Usage. So does a second account name.
        if ((arg == "-h" || arg == "-p" || arg == "-k" || arg == "-s" || arg == "-m") && i + 1 < argc)
        {
            const char* value = argv[++i];
            // Assigns and tests in one step: an unknown name leaves mode empty and stops here. A
            // known one matches none of the branches below, which is intended.
            if (arg == "-m" && !(mode = ModeNamed(value)))
                return Usage();
            if (arg == "-h")
                host = value;
            else if (arg == "-k")
                keyFile = value;
            else if (arg == "-p")
                port = std::strtoul(value, nullptr, 10);
            else if (arg == "-s")
                server = std::strtoul(value, nullptr, 10);
        }
        else if (account.empty() && arg[0] != '-')
            account = arg;
        else
            return Usage();
    }
    // Exactly one of account and mode must be given. With neither, both sides are true; with both,
    // both sides are false; either way they are equal and the usage is shown. A port that is not a
    // number becomes 0 and is refused too.
    if (account.empty() == !mode || port == 0 || port > 65535)
        return Usage();
    if (mode)
    {
        // The console's frames are plain: the cipher keys are not needed.
        cLoginClient console(sLoginKeyTable{}, 10'000);
        const bool connected = console.Connect(host, std::uint16_t(port));
        const auto inForce = connected ? console.SetLoginMode(*mode) : std::nullopt;
        // A reply alone is not enough: the mode it names must be the one asked for, since the
        // server may answer the ping and still be in another mode.
        if (!inForce || *inForce != *mode)
        {
            std::fprintf(stderr, "loginclient: the login mode was not set at %s:%lu\n", host.c_str(), port);
            return 1;
        }
        std::printf("login mode %u\n", *inForce);
        return 0;
    }
    std::string password;
    // The variable wins whenever it is set, even to an empty text; standard input is read only
    // when it is missing.
    if (const char* env = std::getenv("NYRA_LOGIN_PASSWORD"))
        password = env;
    else
        std::getline(std::cin, password);

    std::string error;
    // Loaded before connecting, because the login request cannot be enciphered without the keys.
    const auto keys = cLoginCipher::LoadKeyTable(keyFile, error);
    if (!keys)
    {
        std::fprintf(stderr, "loginclient: %s\n", error.c_str());
        return 1;
    }
    cLoginClient client(*keys, 10'000);
    if (!client.Connect(host, std::uint16_t(port)))
    {
        std::fprintf(stderr, "loginclient: no greeting from %s:%lu\n", host.c_str(), port);
        return 1;
    }
    client.IdLogin(account, password);
    password.assign(password.size(), '\0');
    const auto reply = client.ReadUntil(kCategoryUser, NM_USER_LOGIN_RESULT);
    if (!reply)
    {
        std::fprintf(stderr, "loginclient: no login result\n");
        return 1;
    }
    // Success and refusal arrive under the same category and protocol and are told apart by size:
    // only a payload of exactly sLoginResult's size is a login. Otherwise Code() tries the shorter
    // result record, and a payload that fits neither prints 4294967295.
    const auto result = reply->As<sLoginResult>();
    if (!result)
    {
        std::printf("login refused: code %u\n", reply->Code().value_or(~0u));
        return 1;
    }
    std::printf("logged in: member %u, login %u\n", result->memberIdx, result->loginIdx);
    client.ServerList();
    // A missing list is not an error: nothing is printed for it and the server choice below still
    // goes ahead.
    if (const auto list = client.ReadUntil(kCategoryUser, NM_USER_SERVER_LIST))
    {
        sServerListHead head;
        std::memcpy(&head, list->payload.data(), sizeof(head));
        const std::size_t count = std::min<std::size_t>(head.count, (list->payload.size() - sizeof(head)) / sizeof(sServerListEntry));
        for (std::size_t i = 0; i < count; ++i)
        {
            // Copied out with memcpy because an entry may start at any byte of the payload, where
            // reading it in place could be misaligned.
            sServerListEntry entry;
            std::memcpy(&entry, list->payload.data() + sizeof(head) + i * sizeof(entry), sizeof(entry));
            // The name comes in 16-bit characters; those below 0x80 are printed as they are and
            // others as '?', which keeps the output plain ASCII.
            std::string name;
            for (const char16_t* c = entry.name; *c && c < entry.name + 51; ++c)
                name += *c < 0x80 ? char(*c) : '?';
            std::printf("server %u %s status %u age %u\n", entry.server, name.c_str(), entry.status, entry.ageLimit);
        }
    }
    // Server 0 stands for no choice, so "-s 0" does the same as leaving the option out.
    if (server)
    {
        client.ChooseServer(std::uint32_t(server));
        const auto choice = client.ReadUntil(kCategoryUser, NM_USER_SERVER_CHOICE_RESULT);
        // Code() is an optional, and an empty one also differs from 0, so a reply of an unexpected
        // length counts as a refusal. This result must be read before the hand-over, because
        // ReadHandOver would drop it.
        if (!choice || choice->Code() != 0u)
        {
            std::printf("server choice refused: code %u\n", choice ? choice->Code().value_or(~0u) : ~0u);
            return 1;
        }
        // The address holds its first number in the lowest byte: 0x0100007F prints as 127.0.0.1.
        if (const auto handOver = client.ReadHandOver())
            std::printf("hand-over to %u.%u.%u.%u:%u\n", handOver->address & 0xFF, (handOver->address >> 8) & 0xFF,
                        (handOver->address >> 16) & 0xFF, handOver->address >> 24, handOver->port);
    }
    return 0;
}

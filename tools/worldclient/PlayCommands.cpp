/*
 * Implements the `play` and `load` commands of the command line. Both fill an sPlayTarget through
 * ReadTarget, which handles the shared options, loads the two key files and passes unknown options
 * to a callback of the command. PlayCommand then runs one cPlayBot through a fixed chain of steps,
 * each timed and printed by Step, and turns the first failure into the exit code. LoadCommand
 * reads a list of accounts, gives them to cLoadDriver and prints its figures while it runs and at
 * the end.
 */
#include "tools/worldclient/PlayCommands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "tools/worldclient/LoadDriver.h"
#include "tools/worldclient/PlayBot.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The walk of `play`: a short square around where the character entered.
const std::vector<Vector2D> kSquare = {{200.0f, 0.0f}, {200.0f, 200.0f}, {0.0f, 200.0f}, {0.0f, 0.0f}};
// Talk compares the text that comes back with this line, character for character.
constexpr const char16_t* kGreeting = u"Hello from worldclient";
// The sample content's general goods NPC of map 1 (object 1001) and its cheapest item, a herb on tab 1; a new
// character's purse is empty, so it sells its starting red potions to pay.
const sShopErrand kShop{1001, {5800.0f, 6200.0f}, 30001, 1, 20001};
// The sample content's meadow rabbits of map 1 and the normal attack every character has.
const sHunt kHunt{{12000.0f, 12000.0f}, 1};
// The sample content's rabbit hunt at the general goods NPC: three rabbits and three of their tails.
const sQuestErrand kRabbitHunt{1001, {5800.0f, 6200.0f}, 9000, 0x0303, kHunt};

// Returns 2, so that a command can end with `return Usage()` and a wrong call can be told from the
// usual failure's 1.
int Usage()
{
    std::fprintf(stderr,
                 "usage: worldclient play [-m CHANNEL] [TARGET]    account and password from NYRA_LOGIN_ACCOUNT and\n"
                 "                                                 NYRA_LOGIN_PASSWORD; with -m it changes to that\n"
                 "                                                 channel after its first line, as a player does\n"
                 "       worldclient load -n BOTS -d SECONDS [-r BOTS_A_SECOND] [-P BOTS_AN_ADDRESS] [-a FILE] [TARGET]\n"
                 "                                                 \"NAME PASSWORD\" lines from FILE or standard input\n"
                 "                                                 (as `accounts bulk` prints them); against a loopback\n"
                 "                                                 host, BOTS_AN_ADDRESS (250) come from each of\n"
                 "                                                 127.77.1.1, 127.77.1.2, ...\n"
                 "TARGET: [-h login-host] [-p login-port] [-K login-key-file] [-k scramble-file] [-s server] [-c channel]\n");
    return 2;
}

// Accepts a whole decimal number within low..high. Empty text and trailing characters fail, so
// "12x" is refused. A number too large for the type reads as ULONG_MAX, as does "-1", and fails
// the upper bound given here. `value` is written even when the result is false.
bool Number(const char* text, unsigned long low, unsigned long high, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

// Reads the target's options from argv[first..]; the others go to `other`, which says whether it took one (and
// its value). False on a wrong option or value.
bool ReadTarget(int argc, char** argv, int first, sPlayTarget& target,
                const std::function<bool(const std::string&, const char*)>& other)
{
    std::string keyFile = cLoginCipher::KEY_FILE, scrambleFile = SCRAMBLE_FILE;
    for (int i = first; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Every option takes a value, so a last option standing alone is an error.
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        unsigned long number = 0;
        // An option whose number is out of range falls through the chain to `other`. Neither
        // command's callback knows -p, -s or -c, so `-p 70000` ends as a wrong option.
        if (option == "-h")
            target.loginHost = value;
        else if (option == "-p" && Number(value, 1, 65535, number))
            target.loginPort = std::uint16_t(number);
        else if (option == "-K")
            keyFile = value;
        else if (option == "-k")
            scrambleFile = value;
        else if (option == "-s" && Number(value, 1, 255, number))
            target.server = std::uint32_t(number);
        else if (option == "-c" && Number(value, 1, 255, number))
            target.channel = std::uint32_t(number);
        else if (!other(option, value))
            return false;
    }
    std::string error;
    const auto keys = cLoginCipher::LoadKeyTable(keyFile, error);
    // The scramble file is tried only once the key table is loaded, so `error` belongs to exactly
    // one file and the message below can name it.
    const auto scramble = keys ? LoadScrambleTable(scrambleFile, error) : std::nullopt;
    if (!keys || !scramble)
    {
        std::fprintf(stderr, "worldclient: %s: %s\n", keys ? scrambleFile.c_str() : keyFile.c_str(), error.c_str());
        return false;
    }
    // Copied only when both files are loaded; the plain options above are already in the target by
    // then, even if this call fails.
    target.keys = *keys;
    target.scramble = *scramble;
    return true;
}

// Wall-clock time of day with milliseconds.
std::string TimeOfDay()
{
    // Both the seconds and the milliseconds come from this one reading, so they cannot disagree at
    // a second's edge. The parts are made with gmtime_r, so the time shown is UTC.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    // The remainder keeps the part below a second: 1,700,000,000,123 ms since the epoch gives 123.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%03d", parts.tm_hour, parts.tm_min, parts.tm_sec, int(ms));
    return text;
}

// Runs one step and prints it with its time; false when it failed.
bool Step(const char* name, cPlayBot& bot, const std::function<bool()>& step, const std::function<std::string()>& what)
{
    // The duration is taken from the steady clock, so setting the system's time during a step does
    // not distort it.
    const auto start = Clock::now();
    const bool ok = step();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // `what` is called only after success, because its text reads values the step has just set,
    // such as the character's index or the report.
    if (ok)
        std::printf("%s  %-8s ok    %5lld ms  %s\n", TimeOfDay().c_str(), name, static_cast<long long>(ms),
                    what().c_str());
    else if (bot.Refusal() != 0)
        std::printf("%s  %-8s refused: code %u  %s\n", TimeOfDay().c_str(), name, bot.Refusal(), bot.Error().c_str());
    else
        std::printf("%s  %-8s failed: %s\n", TimeOfDay().c_str(), name, bot.Error().c_str());
    // Output to a pipe or file is buffered; the flush shows each step's line as it ends, even when
    // the next step takes long.
    std::fflush(stdout);
    return ok;
}

// A refusal's code is the exit code where it fits; other failures exit 1.
int ExitCode(const cPlayBot& bot)
{
    // Shells use 126 and above for their own meanings, so only smaller codes pass through: a
    // refusal of 23 exits 23, a refusal of 300 exits 1. A failure without a code exits 1 as well.
    return bot.Refusal() != 0 && bot.Refusal() < 126 ? int(bot.Refusal()) : 1;
}

void PrintFigures(const char* what, const sLoadFigures& f)
{
    // Used for the running lines and the summary, so both have the same layout. The percentiles
    // are held in microseconds: 2500 is printed as 2.5 ms.
    std::printf("%s %4us  connected %u  in world %u  moves %llu  requests %llu  refusals %llu  latency p50 %.1f ms "
                "p99 %.1f ms\n",
                what, f.seconds, f.connected, f.inWorld, static_cast<unsigned long long>(f.moves),
                static_cast<unsigned long long>(f.requests), static_cast<unsigned long long>(f.refusals),
                f.p50Us / 1000.0, f.p99Us / 1000.0);
    std::fflush(stdout);
}
} // namespace

int PlayCommand(int argc, char** argv)
{
    sPlayTarget target;
    // 0 stands for no -m, which is why the option's range starts at 1.
    unsigned long moveTo = 0;
    if (!ReadTarget(argc, argv, 2, target, [&](const std::string& option, const char* value) {
            return option == "-m" && Number(value, 1, 255, moveTo);
        }))
        return Usage();
    const char* account = std::getenv("NYRA_LOGIN_ACCOUNT");
    const char* password = std::getenv("NYRA_LOGIN_PASSWORD");
    // The account must be set and not empty; the password must be set but may be empty, and then
    // it is left to the login to refuse it.
    if (!account || !*account || !password)
    {
        std::fprintf(stderr, "worldclient: NYRA_LOGIN_ACCOUNT and NYRA_LOGIN_PASSWORD name the account\n");
        return Usage();
    }
    // The bot keeps a reference to `target`, which is declared before it and so outlives it.
    cPlayBot bot(target, account, password);
    const std::string server = std::to_string(target.server), channel = std::to_string(target.channel);
    // The order matters: login and entry set up what the others use, and pickup takes what the
    // fight left. The chain stops at the first failed step, so the bot still holds that step's
    // code for ExitCode, and the logout is not run then. Without -m the channel step counts as
    // done.
    const bool played =
        Step("login", bot, [&] { return bot.LogIn(); },
             [&] { return std::string(account) + " handed over on server " + server; }) &&
        Step("enter", bot, [&] { return bot.EnterWorld(); },
             [&] {
                 return std::string(bot.Created() ? "made and chose" : "chose") + " character " +
                        std::to_string(bot.CharacterIdx()) + ", in the world on channel " + channel;
             }) &&
        Step("walk", bot, [&] { return bot.Walk(kSquare); },
             [&] { return std::to_string(bot.Moves()) + " legs around the entry point"; }) &&
        Step("talk", bot, [&] { return bot.Talk(kGreeting); }, [] { return std::string("said and heard a line"); }) &&
        (moveTo == 0 ||
         Step("channel", bot, [&] { return bot.ChangeChannel(std::uint32_t(moveTo)); },
              [&] { return "moved through the hand-over, in the world on channel " + std::to_string(bot.Channel()); })) &&
        Step("buy", bot, [&] { return bot.Buy(kShop); }, [&] { return bot.Report(); }) &&
        Step("fight", bot, [&] { return bot.Fight(kHunt); }, [&] { return bot.Report(); }) &&
        Step("pickup", bot, [&] { return bot.PickUp(); }, [&] { return bot.Report(); }) &&
        Step("quest", bot, [&] { return bot.Quest(kRabbitHunt); }, [&] { return bot.Report(); }) &&
        Step("logout", bot, [&] { return bot.LogOut(); }, [] { return std::string("left the world"); });
    return played ? 0 : ExitCode(bot);
}

int LoadCommand(int argc, char** argv)
{
    sPlayTarget target;
    // Bots and seconds start at 0, which their options cannot give, so 0 below means that -n or -d
    // was left out. The other two have defaults and may be omitted.
    unsigned long bots = 0, seconds = 0, perSecond = 20, perAddress = cLoadDriver::DEFAULT_PER_ADDRESS;
    std::string accountsFile;
    // A known option returns Number's verdict directly, so a value out of range makes ReadTarget
    // fail just as an unknown option does.
    const bool read = ReadTarget(argc, argv, 2, target, [&](const std::string& option, const char* value) {
        if (option == "-n")
            return Number(value, 1, cLoadDriver::MAX_BOTS, bots);
        if (option == "-d")
            return Number(value, 1, cLoadDriver::MAX_SECONDS, seconds);
        if (option == "-r")
            return Number(value, 1, cLoadDriver::MAX_BOTS, perSecond);
        if (option == "-P")
            return Number(value, 1, cLoadDriver::MAX_BOTS, perAddress);
        if (option != "-a")
            return false;
        accountsFile = value;
        return true;
    });
    if (!read || bots == 0 || seconds == 0)
        return Usage();
    std::vector<sLoadAccount> accounts;
    if (accountsFile.empty())
        accounts = ParseLoadAccounts(std::cin);
    else
    {
        std::ifstream file(accountsFile);
        accounts = ParseLoadAccounts(file);
    }
    // Each bot plays an account of its own, so a short list ends the command before any connection
    // is made.
    if (accounts.size() < bots)
    {
        std::fprintf(stderr, "worldclient: %zu accounts for %lu bots\n", accounts.size(), bots);
        return 1;
    }
    // Surplus accounts are dropped from the end: with 500 lines and -n 200 the first 200 play.
    accounts.resize(bots);
    cLoadDriver driver(target, std::move(accounts), std::chrono::seconds(seconds), std::uint32_t(perSecond),
                       std::uint32_t(perAddress));
    // Run hands interim figures to the callback as it goes and returns the totals once the load is
    // over.
    const sLoadFigures summary = driver.Run([](const sLoadFigures& figures) { PrintFigures("load", figures); });
    PrintFigures("summary", summary);
    std::printf("summary bots %lu entered %u created %u logged-out %u failed %u\n", bots, summary.entered,
                summary.created, summary.loggedOut, summary.failed);
    // Printed after the summary, one line each, so that a script can pick them out by their first
    // word.
    for (const std::string& failure : driver.Failures())
        std::printf("failure %s\n", failure.c_str());
    // One failed bot is enough for exit code 1, even when all the others got through.
    return summary.failed == 0 ? 0 : 1;
}

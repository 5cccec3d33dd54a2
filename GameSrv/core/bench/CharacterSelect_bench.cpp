// A character selection's time from the request to the entry into the world, through the real programs on the
// private database as the end-to-end tests run them (login server, log collector and one world server): each of
// 200 accounts logs in, is handed over, creates its character and lists it; then, timed, it chooses the character
// (the game start and its server move), passes the member check on the new connection with the character, waits
// for the character's details and asks to enter the world until the world entry's answer. The bot leaves the
// world before the next account starts, so each selection meets the previous one's save. Reports the median, 99th
// percentile and maximum. Needs the private database (scripts/db start; eval "$(scripts/db env)").
// Run by hand: build/.../gamecore_benchmarks --benchmark_filter=CharacterSelect
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "tools/worldclient/PreGameBot.h"

namespace
{
constexpr std::uint32_t SELECTIONS = 200;
// A channel of server 1 that no end-to-end test takes.
constexpr std::uint32_t CHANNEL = 29;

// The end-to-end kit's programs, accounts and login clients, run outside a test: its checks' failures are printed
// and make the run fail.
class cSelectionRun : public WorldProgramsRun
{
public:
    cSelectionRun()
    {
        mChannel = CHANNEL;
        mAccountLevels.clear();
        for (std::uint32_t i = 0; i < SELECTIONS; ++i)
            mAccountLevels[Suffix(i)] = 3;
    }
    void TestBody() override {}

    // The programs are up and the world server's channel runs; false on any failure.
    bool Start()
    {
        SetUp();
        if (HasFailure() || !world.Start({"/TEST", "-DEF", mService}) ||
            !world.WaitFor("Running the Server in Console mode.") ||
            !logtest::WaitUntil([&] { return LoginServerLogged("_RUNNING_S1_"); }, 60))
            return false;
        SetLoginMode(3);
        return !HasFailure();
    }
    void Stop() { TearDown(); }

    // Account i's selection of its new character, in milliseconds; nothing on any failure (printed).
    std::optional<double> Selection(std::uint32_t i)
    {
        const std::string suffix = Suffix(i);
        const auto handOver = HandedOver(suffix);
        if (!handOver)
            return Failed("account " + suffix + " was not handed over");
        cPreGameBot screen(mScramble, handOver->loginIdx, handOver->memberIdx);
        const auto list = screen.Enter(handOver->host, handOver->port) &&
                                  screen.Create(TaggedName(u"S" + Units(i)), 0, 1000) == 0
                              ? screen.List()
                              : std::nullopt;
        if (!list || list->size() != 1)
            return Failed("no new character of " + suffix + ": " + screen.LastError());
        const auto character = static_cast<std::uint32_t>(list->front().characterIdx);

        const auto start = std::chrono::steady_clock::now();
        const auto move = screen.Choose(mChannel, character);
        if (!move)
            return Failed("no server move of " + suffix + ": " + screen.LastError());
        cPreGameBot bot(mScramble, handOver->loginIdx, handOver->memberIdx);
        if (!bot.Enter(DottedText(move->address), move->port) ||
            !bot.Client().ReadMessage(NM_USER, NM_USER_CHARACTER_INFO))
            return Failed("account " + suffix + " was not given its character: " + bot.LastError());
        const auto in = bot.GameIn(1);
        if (!in || in->result != 0)
            return Failed("account " + suffix + " did not enter the world: " + bot.LastError());
        const auto took = std::chrono::steady_clock::now() - start;
        bot.Client().Frames().Disconnect();
        return std::chrono::duration<double, std::milli>(took).count();
    }

    std::string Console() { return world.Console() + WorldLog(0); }

private:
    static std::string Suffix(std::uint32_t i)
    {
        std::string suffix = "s";
        return suffix.append(std::to_string(i));
    }
    static std::u16string Units(std::uint32_t i)
    {
        const std::string digits = std::to_string(i);
        return std::u16string(digits.begin(), digits.end());
    }
    static std::optional<double> Failed(const std::string& why)
    {
        ADD_FAILURE() << why;
        return std::nullopt;
    }
};

void CharacterSelect(benchmark::State& state)
{
    for (auto _ : state)
    {
        cSelectionRun run;
        if (!run.Start())
        {
            state.SkipWithError(("the programs did not start: " + run.Console()).c_str());
            run.Stop();
            break;
        }
        std::vector<double> times;
        for (std::uint32_t i = 0; i < SELECTIONS; ++i)
            if (const auto took = run.Selection(i))
                times.push_back(*took);
        run.Stop();
        state.counters["selections"] = static_cast<double>(times.size());
        state.counters["select_median_ms"] = Percentile(times, 0.5);
        state.counters["select_p99_ms"] = Percentile(times, 0.99);
        state.counters["select_max_ms"] = Percentile(times, 1.0);
        double load[3] = {};
        getloadavg(load, 3);
        state.counters["load_avg_1min"] = load[0];
    }
}
BENCHMARK(CharacterSelect)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

// The game thread under players fighting, each a real loopback client of a game process running in this process on
// the sample content with a few columns edited in a content folder of the run's own (the edits are named below):
// - Influences/N: N characters walking on map 1's open ground, each holding five influences with periodic ticks
//   (heals of hit points and mana every one to three seconds), laid through the skill manager as a game master's
//   grant lays them when the character enters.
// - PairFight/N: N characters in pairs 100 apart on map 1 made a field-PvP map, each using a skill every one to two
//   seconds (NM_SKILL 5) as the game client sends it: a strike on its partner, every third use a heal on itself.
// - MonsterFight/N: N characters walking among 5,000 monsters (one in five aggressive, 1,000 hit points each) put
//   at random walkable points of map 1, each using a skill every one to three seconds: a heal on itself when its
//   hit points fall below half, else a strike on the nearest monster its client sees within reach; a bot that sees
//   none in reach heads for the nearest it sees at its next move.
// The characters are placed in the world by the driver a few a frame, as logins arrive; with three processors or
// more the server's threads run on two and the driver on the rest. Each reports what the walk benchmarks report
// (frame work median, p99 and max, server CPU, bots served, move refusals, moves a second) and the skill manager's
// passes weighed against the frame: the skill uses' and the influences' time per frame (median and p99) and share
// of the frames' work; the fights report the skill uses sent a second against their plan, the answers' latency, and
// the refusals by skill and code (the first of each kind printed), the influence run the ticks its bearers were told
// of a second against their plan. No database is needed. Run by hand (a short look: 50 bots):
// build/.../gamecore_benchmarks --benchmark_filter='Influences|PairFight|MonsterFight' (PairFight/50)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/core/bench/WalkBots.h"
#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/SkillManager.h"
#include "GameSrv/skill/SkillRequestChecks.h"
#include "common/tests/TempFolder.h"
#include "tools/worldclient/MonsterWatch.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto RUN_TIME = std::chrono::seconds(20);
constexpr std::uint16_t MAP = 1;
// The open ground of map 1, away from its walls (as the walk benchmark's).
constexpr WalkArea OPEN_GROUND{3000.0f, 25000.0f, 1500.0f, MAP};
// The map's content quarter, where the monster benchmark puts monsters and players.
constexpr WalkArea CONTENT_QUARTER{1000.0f, 25000.0f, 1500.0f, MAP};
constexpr std::uint32_t FIRST_MEMBER = 0x68000000;

// The sample content's instant strike on an enemy and heal on a player.
constexpr std::uint32_t STRIKE = 101;
constexpr std::uint32_t HEAL = 203;
// Partners stand this far apart, within the strike's reach of 150.
constexpr float PAIR_GAP = 100.0f;
// A monster the bot sees this near is struck (the strike's reach is edited to 600 for the monster run).
constexpr float MONSTER_REACH = 500.0f;
// How long a bot stands after a use before it walks on (the strike's blow lasts 400 ms).
constexpr auto USE_STANDS = std::chrono::milliseconds(600);
// The fighters' level: their hit points and defences outlast the monsters' blows between their heals (a status
// recalculation would undo hit points set by hand).
constexpr std::uint8_t BOT_LEVEL = 20;
constexpr std::uint32_t MONSTER_HP = 1000;

// ---- content ----

// Five influences of their own groups that tick until well after a run: hit points 3 every second, mana 2 every
// 1.5 s, 1 % of the hit points every 2 s, 1 % of the mana every 2.5 s, and a computed heal of 20 every 3 s.
struct Ticking
{
    std::uint32_t idx;
    const char* name;
    std::uint16_t code;
    std::uint32_t intervalMs;
    std::int32_t value;
};
constexpr Ticking TICKING[] = {{9501, "bench_mend", 601, 1000, 3},
                               {9502, "bench_spring", 603, 1500, 2},
                               {9503, "bench_renewal", 602, 2000, 1},
                               {9504, "bench_clarity", 604, 2500, 1},
                               {9505, "bench_bloom", 605, 3000, 20}};
constexpr std::uint32_t TICKING_MS = 600'000;

std::string TickingInfluences()
{
    std::string rows = Shipped("SkillList_Effect.txt");
    for (const Ticking& t : TICKING)
    {
        const std::string idx = std::to_string(t.idx);
        const std::string duration = std::to_string(TICKING_MS);
        // idx, name, value 3, 4, 5, kind 1 (buff), flag F, values 8-11, level 1, its own group, value 14, flag H,
        // duration, success rate 0 (always), the first slot's code, tick and value, the others empty.
        rows += idx + "\t" + t.name + "\t" + duration + "\t0\t0\t1\t0\t0\t0\t0\t0\t1\t" + idx + "\t0\t0\t" + duration +
                "\t0\t" + std::to_string(t.code) + "\t" + std::to_string(t.intervalMs) + "\t" +
                std::to_string(t.value) + "\t0\t0\t0\t0\t0\n";
    }
    return rows;
}

// The strike and the heal at step 0 for a use every second or so: no mana, a cool time of half a second; the strike
// always lands (hit bonus 10,000) with the reach given, the heal makes up for any blow (10,000 flat).
std::string FightSteps(const std::string& reach)
{
    std::string steps = Shipped("SkillList_Sub.txt");
    for (const char* key : {"101\t0\t", "203\t0\t"})
        steps = WithColumn(WithColumn(steps, key, 13, "0"), key, 19, "500");
    steps = WithColumn(WithColumn(WithColumn(steps, "101\t0\t", 17, reach), "101\t0\t", 26, "401"), "101\t0\t", 27,
                       "10000");
    return WithColumn(steps, "203\t0\t", 27, "10000");
}

// The monsters' kinds with hit points for a run's blows: a crowd of bots thins them out but does not empty the map.
std::string SturdyMonsters()
{
    const std::string hp = std::to_string(MONSTER_HP);
    return WithColumn(WithColumn(Shipped("MonsterList.txt"), std::to_string(BENCH_WANDERER) + "\t", 9, hp),
                      std::to_string(BENCH_AGGRESSIVE) + "\t", 9, hp);
}

// The sample content with `files` in place of the shipped ones, in a folder of the run's own.
class cEditedContent
{
public:
    explicit cEditedContent(const std::map<std::string, std::string>& files) : mFolder("nyra_fight")
    {
        WriteContent(std::filesystem::path(nyra::test::SourceDir()) / "data" / "Script", mFolder.Path() / "Script",
                     files);
    }
    const std::filesystem::path& Path() const { return mFolder.Path(); }

private:
    cTempFolder mFolder;
};

// ---- the skill manager's passes ----

// The skill uses' and the influences' pass time of each measured frame, weighed against the frames' work.
class cPassSamples
{
public:
    explicit cPassSamples(cBenchGame& bench) : mBench(bench)
    {
        bench.SampleEachFrame([this] {
            if (const cSkillManager* skills = SKILLMANAGER)
            {
                mUses.push_back(skills->LastPassTimes().uses / 1e3);
                mInfluences.push_back(skills->LastPassTimes().influences / 1e3);
            }
        });
    }
    // Once the game has stopped.
    void Report(benchmark::State& state) const
    {
        const std::vector<std::uint32_t>& frames = mBench.Frames();
        const double workUs = 1e3 * std::accumulate(frames.begin(), frames.end(), 0.0);
        const auto report = [&](const std::string& pass, const std::vector<double>& us) {
            state.counters[pass + "_pass_median_us"] = Percentile(us, 0.5);
            state.counters[pass + "_pass_p99_us"] = Percentile(us, 0.99);
            state.counters[pass + "_pass_share_percent"] =
                workUs > 0 ? 100.0 * std::accumulate(us.begin(), us.end(), 0.0) / workUs : 0.0;
        };
        report("skill", mUses);
        report("influence", mInfluences);
    }

private:
    const cBenchGame& mBench;
    std::vector<double> mUses; // us, on the game thread until it stops
    std::vector<double> mInfluences;
};

// ---- the bots ----

// One fighting bot: its character, its partner's (the pair fight), its turn, its last request, what it sees.
struct FightBot
{
    WalkClient* client = nullptr;
    std::uint32_t id = 0;
    std::uint32_t partner = 0;
    std::uint32_t turn = 0;
    Clock::time_point next;
    std::uint32_t tag = 0; // the last request's, echoed in its answer
    std::uint32_t skillIdx = 0;
    ObjectKey target{};
    Clock::time_point sent;
    bool hurt = false; // below half its hit points, as the last notice told
    monster::cMonsterWatch watch;
};

// The bots' skill uses, each a turn every `fromMs` to `toMs`, with their answers and refusals; the bots' views of
// their monsters and of their own hit points.
class cFightDriver
{
public:
    cFightDriver(cWalkBots& walkers, std::uint32_t fromMs, std::uint32_t toMs)
        : mWalkers(walkers), mFromMs(fromMs), mToMs(toMs)
    {
        walkers.ObserveMessages([this](WalkClient& client, const char* payload, std::size_t length) {
            Read(client, payload, length);
        });
    }

    FightBot& Add(WalkClient& client, std::uint32_t id)
    {
        FightBot& bot = mBots[&client];
        bot.client = &client;
        bot.id = id;
        return bot;
    }

    // The turns of the run: each bot's first spread over its first period; `turn(bot, now)` uses a skill or not.
    template <class Turn>
    BotActs Turns(Turn turn)
    {
        return [this, turn](Clock::time_point now) mutable {
            if (!mStarted)
            {
                mStarted = true;
                std::size_t i = 0;
                for (auto& [client, bot] : mBots)
                    bot.next = now + std::chrono::milliseconds(mToMs) * i++ / mBots.size();
            }
            for (auto& [client, bot] : mBots)
                if (bot.next <= now)
                {
                    mLagMs.push_back(std::chrono::duration<double, std::milli>(now - bot.next).count());
                    bot.next = now + std::chrono::milliseconds(mFromMs + mRandom() % (mToMs - mFromMs + 1));
                    ++bot.turn;
                    turn(bot, now);
                }
        };
    }

    // A use of the skill at step 0 on the target, from where the bot believes it stands; as the game client, it
    // stops there to use it (the server stops its character too) and walks on once the blow is over.
    void Use(FightBot& bot, std::uint32_t skillIdx, const ObjectKey& target, Clock::time_point now)
    {
        const Vector2D at = bot.client->leg.At(now);
        bot.client->leg.Place(at);
        bot.client->nextMove = std::max(bot.client->nextMove, now + USE_STANDS);
        bot.tag = ++mSent;
        bot.skillIdx = skillIdx;
        bot.target = target;
        bot.sent = now;
        ++mSentBySkill[skillIdx];
        const MsgSkillObjectRequest use{{NM_SKILL, NM_SKILL_OBJECT_REQ}, skillIdx, 0, bot.tag, target, at.x, at.y};
        mWalkers.Send(*bot.client, &use, sizeof(use));
    }
    // A turn in which the bot had nothing to use its skill on.
    void Idle() { ++mIdleTurns; }

    // The monster the bot sees nearest to where it believes it stands (type 0: none), and where.
    static std::pair<ObjectKey, Vector2D> NearestMonster(const FightBot& bot, Clock::time_point now)
    {
        const Vector2D here = bot.client->leg.At(now);
        std::pair<ObjectKey, Vector2D> nearest{{}, {}};
        float best = 0.0f;
        for (const auto& [id, seen] : bot.watch.Monsters())
        {
            const float dx = seen.x - here.x, dy = seen.y - here.y;
            const float d = dx * dx + dy * dy;
            if (nearest.first.type == 0 || d < best)
            {
                nearest = {{eOBJECTTYPE_MONSTER, id}, {seen.x, seen.y}};
                best = d;
            }
        }
        return nearest;
    }

    // `planned` uses a second were the plan.
    void Report(benchmark::State& state, Clock::duration time, double planned) const
    {
        const double seconds = std::chrono::duration<double>(time).count();
        state.counters["uses_sent"] = static_cast<double>(mSent);
        state.counters["uses_per_s"] = static_cast<double>(mSent) / seconds;
        state.counters["uses_planned_per_s"] = planned;
        for (const auto& [skillIdx, sent] : mSentBySkill)
            state.counters["uses_of_" + std::to_string(skillIdx)] = static_cast<double>(sent);
        state.counters["uses_answered"] = static_cast<double>(mAnswerMs.size());
        state.counters["turns_idle"] = static_cast<double>(mIdleTurns);
        state.counters["turn_lag_p99_ms"] = Percentile(mLagMs, 0.99);
        state.counters["answer_median_ms"] = Percentile(mAnswerMs, 0.5);
        state.counters["answer_p99_ms"] = Percentile(mAnswerMs, 0.99);
        state.counters["refusals"] = static_cast<double>(mRefusals);
        for (const auto& [kind, count] : mRefused)
            state.counters["refused_" + std::to_string(kind.first) + "_" + std::to_string(kind.second)] =
                static_cast<double>(count);
        for (const auto& [kind, text] : mFirstRefused)
            std::fprintf(stderr, "the first use of %u refused with %u: %s\n", kind.first, kind.second, text.c_str());
        state.counters["bots_died"] = static_cast<double>(mBotsDied);
        state.counters["monsters_killed"] = static_cast<double>(mKilled.size());
    }

private:
    // The answers to the bots' uses (NM_SKILL 6), the hit points told of a bot, deaths; the monster messages go to
    // the bot's view.
    void Read(WalkClient& client, const char* payload, std::size_t length)
    {
        const auto found = mBots.find(&client);
        if (found == mBots.end() || length < sizeof(MsgHead))
            return;
        FightBot& bot = found->second;
        const auto category = static_cast<std::uint8_t>(payload[0]);
        const auto protocol = static_cast<std::uint8_t>(payload[1]);
        if (category == NM_MONSTER || (category == NM_SKILL && protocol == NM_SKILL_DIE_NOTICE))
        {
            ReceivedFrame frame{PacketHeader{}, std::vector<char>(payload, payload + length)};
            frame.header.tos = TOS_SERVER_MESSAGE;
            if (const auto event = bot.watch.Take(frame); event && event->kind == monster::eSeen::Die)
                mKilled.insert(event->monsterId);
        }
        if (category != NM_SKILL)
            return;
        if (protocol == NM_SKILL_OBJECT_ACK && length >= sizeof(MsgSkillRequestReply))
        {
            MsgSkillRequestReply reply;
            std::memcpy(&reply, payload, sizeof(reply));
            if (reply.clientTag != bot.tag)
                return;
            mAnswerMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - bot.sent).count());
            if (reply.result == SKILL_REQ_OK)
                return;
            ++mRefusals;
            const auto kind = std::make_pair(bot.skillIdx, static_cast<std::uint32_t>(reply.result));
            if (++mRefused[kind] == 1)
            {
                const Vector2D at = bot.client->leg.At(Clock::now());
                const monster::Seen* seen = bot.watch.Find(bot.target.id);
                mFirstRefused[kind] = "bot " + std::to_string(bot.id) + " at " + std::to_string(at.x) + ", " +
                                      std::to_string(at.y) + " on " + std::to_string(bot.target.type) + "/" +
                                      std::to_string(bot.target.id) +
                                      (seen ? " seen at " + std::to_string(seen->x) + ", " + std::to_string(seen->y)
                                            : std::string());
            }
        }
        else if (protocol == NM_SKILL_HP_NOTICE && length >= sizeof(MsgSkillHPNotice))
        {
            MsgSkillHPNotice notice;
            std::memcpy(&notice, payload, sizeof(notice));
            if (notice.key.type == eOBJECTTYPE_PLAYER && notice.key.id == bot.id)
                bot.hurt = notice.hp < notice.maxHp / 2;
        }
        else if (protocol == NM_SKILL_DIE_NOTICE && length >= sizeof(MsgSkillDieNotice))
        {
            MsgSkillDieNotice died;
            std::memcpy(&died, payload, sizeof(died));
            if (died.dead.type == eOBJECTTYPE_PLAYER && died.dead.id == bot.id)
                ++mBotsDied;
        }
    }

    cWalkBots& mWalkers;
    std::uint32_t mFromMs;
    std::uint32_t mToMs;
    std::minstd_rand mRandom{5};
    std::unordered_map<WalkClient*, FightBot> mBots;
    bool mStarted = false;
    std::uint32_t mSent = 0;
    std::map<std::uint32_t, std::uint64_t> mSentBySkill;
    std::uint64_t mIdleTurns = 0;
    std::uint64_t mRefusals = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint64_t> mRefused;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> mFirstRefused;
    std::vector<double> mLagMs;
    std::vector<double> mAnswerMs;
    std::uint64_t mBotsDied = 0;
    std::set<std::uint32_t> mKilled;
};

// The fighter has learned the strike and the heal (and the normal attack every character has) and stands at the
// fighters' level with his hit points and mana whole. Under the game lock.
bool ReadyToFight(cPlayer& player)
{
    static constexpr SkillCoolTimeEntry LEARNED[] = {{STRIKE, 0, 0}, {HEAL, 0, 0}};
    if (SKILLMANAGER == nullptr || !SKILLMANAGER->RestorePlayerSkill(player.GetCharacterIdx(), LEARNED, false))
        return false;
    player.Character().SetLevel(BOT_LEVEL);
    player.Combat().CalcPlayerStatusAll();
    player.Vitals().SetHP(player.GetMaxHP());
    player.Vitals().SetMP(player.GetMaxMP());
    return true;
}

// A walkable point of the open ground with another PAIR_GAP east of it, for a pair. Under the game lock.
bool PairSpot(std::mt19937& random, std::uint32_t member, Vector2D& at)
{
    const ObjectKey key{eOBJECTTYPE_PLAYER, member};
    for (int tries = 0; tries < 100; ++tries)
        if (WalkablePoint(random, OPEN_GROUND, key, at) && AIMANAGER->IsPossible(MAP, at.x + PAIR_GAP, at.y, key))
            return true;
    return false;
}

// A run of the benchmark's count of bots on the sample content with `files` in place: a game process starts, the
// bots connect to it, then `run(bench, content, walkers, bots)` enters them and measures; what it returns is the
// run's failure before it measured (empty: none), reported with the server's first warnings.
template <class Run>
void FightRun(benchmark::State& state, const std::map<std::string, std::string>& files, const WalkArea& area, Run run)
{
    const auto bots = static_cast<std::uint32_t>(state.range(0));
    const cEditedContent edited(files);
    const cBenchContent content(edited.Path());
    for (auto _ : state)
    {
        cBenchGame bench(bots);
        if (!bench.StartError().empty())
        {
            state.SkipWithError(bench.StartError().c_str());
            break;
        }
        cWalkBots walkers(content.Table(), area, 11);
        walkers.Connect(bench.Game(), bots, [] { return Vector2D{}; });
        if (const std::string failed = run(bench, content, walkers, bots); !failed.empty())
        {
            state.SkipWithError((failed + "; the server's first warnings:\n" + content.Warnings()).c_str());
            break;
        }
        state.counters["bots"] = bots;
    }
}

constexpr const char* NOT_ENTERED = "the players did not enter the world";

// ---- the benchmarks ----

void Influences(benchmark::State& state)
{
    FightRun(state, {{"SkillList_Effect.txt", TickingInfluences()}}, OPEN_GROUND,
             [&](cBenchGame& bench, const cBenchContent& content, cWalkBots& walkers, std::uint32_t bots) {
        cGameProcess& game = bench.Game();
        // The ticks each bearer is told of about itself (hit points and mana).
        std::unordered_map<WalkClient*, std::uint32_t> ids;
        std::uint64_t ticks = 0;
        walkers.ObserveMessages([&](WalkClient& client, const char* payload, std::size_t length) {
            const auto protocol = static_cast<std::uint8_t>(payload[1]);
            if (length < sizeof(MsgInfluenceValue) || static_cast<std::uint8_t>(payload[0]) != NM_SKILL ||
                (protocol != NM_SKILL_INFLUENCE_HP && protocol != NM_SKILL_INFLUENCE_MP))
                return;
            MsgInfluenceValue tick;
            std::memcpy(&tick, payload, sizeof(tick));
            const auto id = ids.find(&client);
            ticks += id != ids.end() && tick.object.id == id->second ? 1 : 0;
        });
        std::mt19937 random(7);
        std::uint32_t member = FIRST_MEMBER;
        std::uint32_t refused = 0;
        const bool entered = walkers.EnterAsLogins(game, 8, [&](PerSocketContext* c, WalkClient& client) {
            const std::uint32_t number = member - FIRST_MEMBER;
            cPlayer* player = EnterAtWalkablePoint(game, c, client, member++, u"I", number, OPEN_GROUND, random);
            if (player == nullptr)
                return false;
            ids[&client] = player->GetObjectId();
            for (const Ticking& t : TICKING)
                refused += SKILLMANAGER->AddInfluence(player, t.idx) ? 0 : 1;
            return true;
        });
        if (!entered || refused != 0)
            return entered ? std::to_string(refused) + " influences refused" : std::string(NOT_ENTERED);
        const cPassSamples passes(bench);
        const std::uint64_t ticksBefore = ticks;
        walkers.MeasuredWalk(bench, content, state, RUN_TIME);
        passes.Report(state);
        double planned = 0;
        for (const Ticking& t : TICKING)
            planned += bots * 1000.0 / t.intervalMs;
        state.counters["influence_ticks_per_s"] =
            static_cast<double>(ticks - ticksBefore) / std::chrono::duration<double>(RUN_TIME).count();
        state.counters["influence_ticks_planned_per_s"] = planned;
        return std::string();
    });
}
BENCHMARK(Influences)->Arg(50)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void PairFight(benchmark::State& state)
{
    const std::map<std::string, std::string> files{
        {"MapData.txt", WithColumn(Shipped("MapData.txt"), "1\t", 12, "1")}, {"SkillList_Sub.txt", FightSteps("150")}};
    FightRun(state, files, OPEN_GROUND,
             [&](cBenchGame& bench, const cBenchContent& content, cWalkBots& walkers, std::uint32_t bots) {
        cGameProcess& game = bench.Game();
        cFightDriver fight(walkers, 1000, 2000);
        // The bots enter in pairs, the second beside the first; an odd last one has no partner and heals only.
        std::mt19937 random(7);
        std::uint32_t member = FIRST_MEMBER;
        Vector2D first{};
        const bool entered = walkers.EnterAsLogins(game, 8, [&](PerSocketContext* c, WalkClient& client) {
            const std::uint32_t number = member - FIRST_MEMBER;
            const bool second = number % 2 == 1;
            if (!second && !PairSpot(random, member, first))
                return false;
            const Vector2D at{first.x + (second ? PAIR_GAP : 0.0f), first.y};
            cPlayer* player = EnterBotPlayer(game, c, member, u"P", number, MAP, at);
            if (player == nullptr || !ReadyToFight(*player))
                return false;
            client.leg.Place(at);
            FightBot& bot = fight.Add(client, player->GetObjectId());
            bot.partner = second ? member - 1 : number + 1 < bots ? member + 1 : 0;
            ++member;
            return true;
        });
        if (!entered)
            return std::string(NOT_ENTERED);
        const cPassSamples passes(bench);
        const BotActs turns = fight.Turns([&](FightBot& bot, Clock::time_point now) {
            if (bot.turn % 3 == 0 || bot.partner == 0)
                fight.Use(bot, HEAL, {eOBJECTTYPE_PLAYER, bot.id}, now);
            else
                fight.Use(bot, STRIKE, {eOBJECTTYPE_PLAYER, bot.partner}, now);
        });
        walkers.MeasuredWalk(bench, content, state, RUN_TIME, turns, eBotsWalk::STAND);
        passes.Report(state);
        fight.Report(state, RUN_TIME, bots / 1.5);
        return std::string();
    });
}
BENCHMARK(PairFight)->Arg(50)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void MonsterFight(benchmark::State& state)
{
    const std::map<std::string, std::string> files{{"SkillList_Sub.txt", FightSteps("600")},
                                                   {"MonsterList.txt", SturdyMonsters()}};
    FightRun(state, files, CONTENT_QUARTER,
             [&](cBenchGame& bench, const cBenchContent& content, cWalkBots& walkers, std::uint32_t bots) {
        cGameProcess& game = bench.Game();
        cFightDriver fight(walkers, 1000, 3000);
        std::mt19937 random(7);
        std::uint32_t monsters = 0;
        walkers.WhenAccepted(game, [&] {
            monsters = SpawnMonsters(random, CONTENT_QUARTER);
            return true;
        });
        std::uint32_t member = FIRST_MEMBER;
        const bool entered = walkers.EnterAsLogins(game, 8, [&](PerSocketContext* c, WalkClient& client) {
            const std::uint32_t number = member - FIRST_MEMBER;
            cPlayer* player = EnterAtWalkablePoint(game, c, client, member++, u"M", number, CONTENT_QUARTER, random);
            if (player == nullptr || !ReadyToFight(*player))
                return false;
            fight.Add(client, player->GetObjectId());
            return true;
        });
        if (!entered)
            return std::string(NOT_ENTERED);
        const cPassSamples passes(bench);
        const BotActs turns = fight.Turns([&](FightBot& bot, Clock::time_point now) {
            if (bot.hurt)
            {
                fight.Use(bot, HEAL, {eOBJECTTYPE_PLAYER, bot.id}, now);
                return;
            }
            const auto [prey, at] = cFightDriver::NearestMonster(bot, now);
            const Vector2D here = bot.client->leg.At(now);
            const float dx = at.x - here.x, dy = at.y - here.y;
            if (prey.type != 0 && dx * dx + dy * dy <= MONSTER_REACH * MONSTER_REACH)
                fight.Use(bot, STRIKE, prey, now);
            else
            {
                fight.Idle();
                if (prey.type != 0)
                    bot.client->toward = at;
            }
        });
        walkers.MeasuredWalk(bench, content, state, RUN_TIME, turns);
        passes.Report(state);
        fight.Report(state, RUN_TIME, bots / 2.0);
        state.counters["moves_planned_per_s"] = bots / 2.0;
        state.counters["monsters"] = monsters;
        return std::string();
    });
}
BENCHMARK(MonsterFight)->Arg(50)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

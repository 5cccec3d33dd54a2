// The world server under players moving items in their bags through the real database: N characters in the world
// on map 1 of one channel (1,000; 50 for a short look), each a real client connection whose bag holds a stack of
// ten and a single item, stored in the private database before the run. Once a second each bot splits its stack
// (NM_ITEM 5, answered once stored), merges the split part back (NM_ITEM 2, answered at once and again once stored),
// moves its single item to a free slot or swaps it with the stack (NM_ITEM 2, answered at once), as the game client
// sends them; every request is posted by the game thread through a game pool on the private database. The
// characters are placed in the world by the driver a few a frame, as logins arrive; with three processors or more
// the server's threads run on two and the driver on the rest. Reports the frame's work time (median, 99th
// percentile and maximum), the server's CPU (the process's CPU less the driver's thread), the time a result waited
// for the game thread, each request's time to its first answer and, for the splits and merges, to the answer that
// follows the database (median and 99th percentile), and the refusals by request and code (the first of each kind
// printed with the bag as the bot and as the server holds it). After the run every answer is awaited and the bags
// are compared: the database's rows of the characters against what the server holds in memory, and the units
// before and after; a run in which an item was lost or doubled, or a bot was closed, is reported as failed.
// Needs the private database (scripts/db start; eval "$(scripts/db env)"). Run by hand:
// build/.../gamecore_benchmarks --benchmark_filter=ItemMoves (ItemMoves/50)
#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/core/bench/WalkBots.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/protocol/ItemProtocol.h"

namespace
{
constexpr auto RUN_TIME = std::chrono::seconds(20);
constexpr auto SETTLE_TIME = std::chrono::seconds(10);
constexpr auto MOVE_EVERY = std::chrono::seconds(1);
constexpr std::uint32_t FIRST_MEMBER = 0x6C000000;
// A corner of map 1 that no monster's home or chase reaches (the nearest spawn lies 5,000 units beyond it): a bot a
// monster killed would have every request refused as dead's.
constexpr WalkArea AREA{2000.0f, 6000.0f, 1500.0f};

// The two items of every bag: a stack of ten that splits and merges, and a single item.
constexpr std::uint32_t STACKED = 1; // define row 1
constexpr std::uint32_t SINGLE = 2;  // define row 2
constexpr std::int32_t STACKED_ID = 9701;
constexpr std::int32_t SINGLE_ID = 9702;
constexpr std::int16_t STACK = 10;
constexpr std::int16_t SPLIT = 5;
constexpr std::uint16_t STACK_SLOT = inventory::BAG_FIRST;
constexpr std::uint16_t SINGLE_SLOT = inventory::BAG_FIRST + 1;

enum class eAction
{
    DIVIDE,
    MERGE,
    MOVE,
    SWAP,
};

// A row of a bag, in the database or in memory.
struct BagRow
{
    std::int32_t character = 0;
    std::int32_t idx = 0;
    std::int32_t slot = 0;
    std::int32_t itemId = 0;
    std::int32_t count = 0;
    auto Key() const { return std::tie(character, idx, slot, itemId, count); }
    bool operator<(const BagRow& other) const { return Key() < other.Key(); }
    bool operator==(const BagRow& other) const { return Key() == other.Key(); }
};

// The bots' characters' rows as the database holds them.
std::vector<BagRow> StoredRows(cTestConnection& db, std::uint32_t bots)
{
    const std::string query = "SELECT character_idx, inventory_idx, slot, item_id, item_count FROM TB_INVENTORY "
                              "WHERE character_idx BETWEEN " +
                              std::to_string(FIRST_MEMBER) + " AND " + std::to_string(FIRST_MEMBER + bots - 1);
    std::vector<BagRow> rows;
    SQLHSTMT statement = db.Statement().GetHandle();
    if (SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())), SQL_NTS)))
        while (SQL_SUCCEEDED(SQLFetch(statement)))
        {
            BagRow row;
            std::int32_t* fields[] = {&row.character, &row.idx, &row.slot, &row.itemId, &row.count};
            for (SQLUSMALLINT column = 1; column <= std::size(fields); ++column)
            {
                SQLLEN indicator = 0;
                SQLGetData(statement, column, SQL_C_SLONG, fields[column - 1], 0, &indicator);
            }
            rows.push_back(row);
        }
    db.Statement().DrainResults();
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool RemoveRows(cTestConnection& db, std::uint32_t bots)
{
    const std::string statement = "DELETE FROM TB_INVENTORY WHERE character_idx BETWEEN " +
                                  std::to_string(FIRST_MEMBER) + " AND " + std::to_string(FIRST_MEMBER + bots - 1);
    return db.Run(statement.c_str());
}

// Every bot's stack and single item stored, in one statement.
bool StoreBags(cTestConnection& db, std::uint32_t bots)
{
    std::string statement = "INSERT INTO TB_INVENTORY (character_idx, place, item_idx, item_id, slot, item_count) VALUES ";
    for (std::uint32_t i = 0; i < bots; ++i)
    {
        const std::string character = std::to_string(FIRST_MEMBER + i);
        statement += (i == 0 ? "(" : ",(") + character + ",0," + std::to_string(STACKED) + "," +
                     std::to_string(STACKED_ID) + "," + std::to_string(STACK_SLOT) + "," + std::to_string(STACK) +
                     "),(" + character + ",0," + std::to_string(SINGLE) + "," + std::to_string(SINGLE_ID) + "," +
                     std::to_string(SINGLE_SLOT) + ",1)";
    }
    return db.Run(statement.c_str());
}

std::int64_t Units(const std::vector<BagRow>& rows)
{
    std::int64_t units = 0;
    for (const BagRow& row : rows)
        units += row.count;
    return units;
}

// The two items' define rows in the world's item tables (the start-up answered here loads none).
bool DefineItems()
{
    cItemManager* items = ITEMMANAGER;
    if (items == nullptr || !items->AllocItemDefine(2))
        return false;
    ItemDefineRow stacked{};
    stacked.mIdx = STACKED;
    stacked.mItemId = STACKED_ID;
    stacked.mType = 3;
    stacked.mStackLimit = 20;
    ItemDefineRow single = stacked;
    single.mIdx = SINGLE;
    single.mItemId = SINGLE_ID;
    single.mStackLimit = 1;
    return items->InsertItemDefine(stacked) && items->InsertItemDefine(single);
}

std::string ActionName(eAction action)
{
    switch (action)
    {
    case eAction::DIVIDE: return "split";
    case eAction::MERGE: return "merge";
    case eAction::MOVE: return "move";
    case eAction::SWAP: return "swap";
    }
    return "?";
}

// One bot: its bag as the client believes it, the request awaiting its answer and when the next one goes.
struct ItemBot
{
    WalkClient* client = nullptr;
    std::uint16_t stack = STACK_SLOT;
    std::uint16_t single = SINGLE_SLOT;
    std::uint16_t split = 0; // the part split off the stack; 0 none
    std::uint32_t turn = 0;
    bool waiting = false;
    bool answered = false; // the request's first answer has come
    eAction action = eAction::DIVIDE;
    std::uint16_t target = 0;
    std::chrono::steady_clock::time_point sent;
    std::chrono::steady_clock::time_point next;
};

// The bots' requests and their answers, timed from the request.
class cItemDriver
{
public:
    cItemDriver(cGameProcess& game, cWalkBots& walkers, std::uint32_t seed)
        : mGame(game), mWalkers(walkers), mRandom(seed)
    {
        for (const auto& client : walkers.Clients())
            mBots[client.get()].client = client.get();
        walkers.ObserveMessages([this](WalkClient& client, const char* payload, std::size_t length) {
            Answered(client, payload, length);
        });
    }

    // Every bot acts once a second for `time`, their first requests spread over a second; a bot whose last request
    // is still unanswered when its turn comes skips it.
    void Run(std::chrono::steady_clock::duration time)
    {
        const auto start = std::chrono::steady_clock::now();
        std::size_t i = 0;
        for (auto& [client, bot] : mBots)
            bot.next = start + std::chrono::milliseconds(MOVE_EVERY) * i++ / mBots.size();
        const auto end = start + time;
        while (std::chrono::steady_clock::now() < end)
        {
            const auto now = std::chrono::steady_clock::now();
            for (auto& [client, bot] : mBots)
                if (bot.next <= now)
                {
                    bot.next += MOVE_EVERY;
                    if (bot.waiting)
                        ++mSkipped;
                    else
                        Act(bot, now);
                }
            mWalkers.RunFor(std::chrono::milliseconds(2));
        }
    }

    // Until every request has its answer, or `time` has passed; the bots still waiting.
    std::size_t Settle(std::chrono::steady_clock::duration time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (Waiting() > 0 && std::chrono::steady_clock::now() < end)
            mWalkers.RunFor(std::chrono::milliseconds(10));
        return Waiting();
    }

    void Report(benchmark::State& state, std::chrono::steady_clock::duration time) const
    {
        state.counters["requests"] = static_cast<double>(mSent);
        state.counters["requests_per_s"] = static_cast<double>(mSent) / std::chrono::duration<double>(time).count();
        state.counters["refusals"] = static_cast<double>(mRefusals);
        for (const auto& [refusal, count] : mRefused)
            state.counters["refused_" + refusal.first + "_" + std::to_string(refusal.second)] = static_cast<double>(count);
        for (const auto& [refusal, bags] : mFirstRefused)
            std::fprintf(stderr, "the first %s refused with %u: %s\n", refusal.first.c_str(), refusal.second,
                         bags.c_str());
        state.counters["turns_skipped"] = static_cast<double>(mSkipped);
        state.counters["answer_median_ms"] = Percentile(mAnswerMs, 0.5);
        state.counters["answer_p99_ms"] = Percentile(mAnswerMs, 0.99);
        state.counters["stored_median_ms"] = Percentile(mStoredMs, 0.5);
        state.counters["stored_p99_ms"] = Percentile(mStoredMs, 0.99);
        state.counters["stored_max_ms"] = Percentile(mStoredMs, 1.0);
    }

private:
    std::size_t Waiting() const
    {
        return static_cast<std::size_t>(
            std::count_if(mBots.begin(), mBots.end(), [](const auto& entry) { return entry.second.waiting; }));
    }

    // A bag slot the bot holds nothing in.
    std::uint16_t FreeSlot(const ItemBot& bot)
    {
        std::uniform_int_distribution<std::uint16_t> slot(inventory::BAG_FIRST, inventory::BAG_END_FIRST);
        std::uint16_t free = 0;
        do
            free = slot(mRandom);
        while (free == bot.stack || free == bot.single || free == bot.split);
        return free;
    }

    // A split part goes back onto its stack first; otherwise split, move and swap in turn.
    void Act(ItemBot& bot, std::chrono::steady_clock::time_point now)
    {
        static constexpr eAction TURNS[] = {eAction::DIVIDE, eAction::MOVE, eAction::SWAP};
        bot.action = bot.split != 0 ? eAction::MERGE : TURNS[bot.turn++ % std::size(TURNS)];
        switch (bot.action)
        {
        case eAction::DIVIDE:
        {
            bot.target = FreeSlot(bot);
            const MsgItemDivideReq divide{{NM_ITEM, NM_ITEM_DIVIDE_REQ}, bot.stack, bot.target, SPLIT};
            mWalkers.Send(*bot.client, &divide, sizeof(divide));
            break;
        }
        case eAction::MERGE:
        {
            const MsgItemMoveReq merge{{NM_ITEM, NM_ITEM_MOVE_REQ}, bot.split, bot.stack};
            mWalkers.Send(*bot.client, &merge, sizeof(merge));
            break;
        }
        case eAction::MOVE:
        {
            bot.target = FreeSlot(bot);
            const MsgItemMoveReq move{{NM_ITEM, NM_ITEM_MOVE_REQ}, bot.single, bot.target};
            mWalkers.Send(*bot.client, &move, sizeof(move));
            break;
        }
        case eAction::SWAP:
        {
            const MsgItemMoveReq swap{{NM_ITEM, NM_ITEM_MOVE_REQ}, bot.stack, bot.single};
            mWalkers.Send(*bot.client, &swap, sizeof(swap));
            break;
        }
        }
        bot.waiting = true;
        bot.answered = false;
        bot.sent = now;
        ++mSent;
    }

    double Since(const ItemBot& bot) const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - bot.sent).count();
    }

    // The answers of NM_ITEM 3 (move: 0 done, 3 a merge under way), 4 (the merge stored) and 6 (the split stored);
    // any other code is a refusal and leaves the bag as it was.
    void Answered(WalkClient& client, const char* payload, std::size_t length)
    {
        const auto found = mBots.find(&client);
        if (found == mBots.end() || length < sizeof(MsgResult) || static_cast<std::uint8_t>(payload[0]) != NM_ITEM)
            return;
        ItemBot& bot = found->second;
        MsgResult answer;
        std::memcpy(&answer, payload, sizeof(answer));
        const std::uint32_t code = answer.result;
        const auto protocol = static_cast<std::uint8_t>(payload[1]);
        if (!bot.waiting ||
            (protocol != NM_ITEM_MOVE_RESULT && protocol != NM_ITEM_MERGE_RESULT && protocol != NM_ITEM_DIVIDE_RESULT))
            return;
        if (!bot.answered)
            mAnswerMs.push_back(Since(bot));
        bot.answered = true;
        if (code != static_cast<std::uint32_t>(eItemMoveResult::Done) &&
            !(protocol == NM_ITEM_MOVE_RESULT && code == static_cast<std::uint32_t>(eItemMoveResult::Merging)))
        {
            ++mRefusals;
            const auto kind = std::make_pair(ActionName(bot.action), code);
            if (++mRefused[kind] == 1)
                mFirstRefused[kind] = Bags(bot);
            bot.waiting = false;
            return;
        }
        switch (bot.action)
        {
        case eAction::DIVIDE:
            if (protocol != NM_ITEM_DIVIDE_RESULT)
                return;
            mStoredMs.push_back(Since(bot));
            bot.split = bot.target;
            break;
        case eAction::MERGE:
            if (protocol != NM_ITEM_MERGE_RESULT)
                return; // the first answer: the merge is under way
            mStoredMs.push_back(Since(bot));
            bot.split = 0;
            break;
        case eAction::MOVE: bot.single = bot.target; break;
        case eAction::SWAP: std::swap(bot.stack, bot.single); break;
        }
        bot.waiting = false;
    }

    // The bag as the bot believes it and as the server holds it, for a refusal's report.
    std::string Bags(const ItemBot& bot) const
    {
        std::string text = "the bot sent " + std::to_string(bot.stack) + " stack, " + std::to_string(bot.single) +
                           " single, " + std::to_string(bot.split) + " split, " + std::to_string(bot.target) +
                           " target; the server holds";
        cCSLock lock(mGame.Lock());
        for (PerSocketContext* c = mGame.SocketContextPool().GetBusyHead(); c; c = c->next)
        {
            cPlayer* player = mWalkers.ClientOf(*c) == bot.client && OBJECTMANAGER
                                  ? OBJECTMANAGER->GetPlayer(GetClientInfo(c).characterIdx)
                                  : nullptr;
            if (player == nullptr)
                continue;
            for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory::BAG_END_FIRST; ++slot)
                if (const TB_INVENTORY* record = player->Inventory().Slot(slot); player->Inventory().IsUsed(slot))
                    text += " " + std::to_string(slot) + ": " + std::to_string(record->itemId) + " x" +
                            std::to_string(record->count) + " (row " + std::to_string(record->idx) + ", mark " +
                            std::to_string(record->useMark) + ")";
            text += ", requests pending " + std::to_string(player->InventoryRequests()) + ", state " +
                    std::to_string(player->States().GetState()) + (player->GetStateDie() ? " (dead)" : "");
        }
        return text;
    }

    cGameProcess& mGame;
    cWalkBots& mWalkers;
    std::minstd_rand mRandom;
    std::map<WalkClient*, ItemBot> mBots;
    std::uint64_t mSent = 0;
    std::uint64_t mRefusals = 0;
    std::map<std::pair<std::string, std::uint32_t>, std::uint64_t> mRefused; // by action and code
    std::map<std::pair<std::string, std::uint32_t>, std::string> mFirstRefused; // the bags at the first of each
    std::uint64_t mSkipped = 0;
    std::vector<double> mAnswerMs;
    std::vector<double> mStoredMs;
};

// The connection `c` becomes the member's character in the world with its stored bag loaded. Under the game lock.
bool EnterWithBag(cGameProcess& game, PerSocketContext* c, const WalkClient& client, std::uint32_t member,
                  const std::vector<BagRow>& stored)
{
    cPlayer* player = EnterBotPlayer(game, c, member, u"I", member - FIRST_MEMBER, 1, client.leg.from);
    if (player == nullptr)
        return false;
    PlayerProgress progress = player->Character().GetProgress();
    progress.backEnd = inventory::BAG_END_FIRST;
    progress.wearEnd = inventory::WEAR_END_FIRST;
    progress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
    player->Character().SetProgress(progress);
    for (const BagRow& row : stored)
    {
        if (row.character != static_cast<std::int32_t>(member))
            continue;
        TB_INVENTORY record{};
        record.idx = row.idx;
        record.itemIdx = static_cast<std::int32_t>(row.itemId == STACKED_ID ? STACKED : SINGLE);
        record.itemId = row.itemId;
        record.slot = static_cast<std::int16_t>(row.slot);
        record.count = static_cast<std::int16_t>(row.count);
        eInventoryWarning refused{};
        if (!player->Inventory().Load(record, {}, refused))
            return false;
    }
    GetClientInfo(c).complete.inventory = 1;
    return true;
}

// The bags the server holds, and whether any item request is still in flight. Under the game lock.
std::vector<BagRow> HeldRows(std::uint32_t bots, bool& inFlight)
{
    std::vector<BagRow> rows;
    inFlight = false;
    for (std::uint32_t member = FIRST_MEMBER; member < FIRST_MEMBER + bots; ++member)
    {
        cPlayer* player = OBJECTMANAGER->GetPlayer(member);
        if (player == nullptr)
            continue;
        inFlight = inFlight || player->InventoryRequests() != 0;
        for (std::uint16_t slot = inventory::BAG_FIRST; slot <= inventory::BAG_END_FIRST; ++slot)
            if (const TB_INVENTORY* record = player->Inventory().Slot(slot); player->Inventory().IsUsed(slot))
                rows.push_back({static_cast<std::int32_t>(member), record->idx, slot, record->itemId, record->count});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ItemMoves(benchmark::State& state)
{
    const auto bots = static_cast<std::uint32_t>(state.range(0));
    const cBenchContent content;
    std::minstd_rand random(7);

    for (auto _ : state)
    {
        cTestConnection db;
        if (!db.Connected() || !RemoveRows(db, bots) || !StoreBags(db, bots))
        {
            state.SkipWithError("no database: run scripts/db start and eval \"$(scripts/db env)\"");
            break;
        }
        const std::vector<BagRow> before = StoredRows(db, bots);
        cBenchGame bench(bots, BenchDatabase::REQUESTS);
        if (!bench.StartError().empty())
        {
            state.SkipWithError(bench.StartError().c_str());
            break;
        }
        cGameProcess& game = bench.Game();
        cWalkBots walkers(content.Table(), AREA, 11);
        std::uniform_real_distribution<float> spot(AREA.low, AREA.high);
        walkers.Connect(game, bots, [&] { return Vector2D{spot(random), spot(random)}; });
        std::uint32_t member = FIRST_MEMBER;
        if (!walkers.WhenAccepted(game, DefineItems) ||
            !walkers.EnterAsLogins(game, 8, [&](PerSocketContext* c, const WalkClient& client) {
                return EnterWithBag(game, c, client, member++, before);
            }))
        {
            state.SkipWithError("the players did not enter the world with their bags");
            break;
        }

        cItemDriver driver(game, walkers, 13);
        const auto start = std::chrono::steady_clock::now();
        bench.Measure();
        driver.Run(RUN_TIME);
        const std::size_t unanswered = driver.Settle(SETTLE_TIME);
        bool inFlight = false;
        std::vector<BagRow> held;
        for (const auto end = std::chrono::steady_clock::now() + SETTLE_TIME;;)
        {
            {
                cCSLock lock(game.Lock());
                held = HeldRows(bots, inFlight);
            }
            if (!inFlight || std::chrono::steady_clock::now() >= end)
                break;
            walkers.RunFor(std::chrono::milliseconds(10));
        }
        const std::string lost = walkers.ReportServed(state, game);
        bench.Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        walkers.Close();
        driver.Report(state, RUN_TIME);

        // Every change the server made is stored, and no unit came or went.
        const std::vector<BagRow> after = StoredRows(db, bots);
        std::vector<BagRow> differ;
        std::set_symmetric_difference(after.begin(), after.end(), held.begin(), held.end(), std::back_inserter(differ));
        RemoveRows(db, bots);
        state.counters["bots"] = bots;
        state.counters["rows_before"] = static_cast<double>(before.size());
        state.counters["rows_after"] = static_cast<double>(after.size());
        state.counters["units_before"] = static_cast<double>(Units(before));
        state.counters["units_after"] = static_cast<double>(Units(after));
        state.counters["rows_unlike_memory"] = static_cast<double>(differ.size());
        state.counters["unanswered"] = static_cast<double>(unanswered);
        std::string failed = lost;
        if (!differ.empty() || Units(before) != Units(after) || held.size() != after.size())
            failed += " the database's bags differ from the server's (" + std::to_string(differ.size()) + " rows)";
        if (inFlight)
            failed += " requests still in flight";
        if (!failed.empty())
            state.SkipWithError((failed + "; the server's first warnings:\n" + content.Warnings()).c_str());
    }
}
BENCHMARK(ItemMoves)->Arg(1000)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

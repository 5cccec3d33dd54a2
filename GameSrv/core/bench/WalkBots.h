#pragma once
// Walking players for the world server's load benchmarks: real loopback connections to a game process of the same
// process that the driver makes players in the world, each walking at random as the game client does (a move
// request every one to three seconds from the position it believes it has, toward a point up to a step away, or a
// step toward where its driver sends it), their replies scanned for move refusals; what else a driver's bots send
// goes beside their walk. Also the monsters such a run puts among them.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/bench/BenchKit.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/PathFinder.h"
#include "GameSrv/world/monster/Monster.h"
#include "tools/worldclient/WalkKit.h"

// Where the bots walk: the square [low, high] of both axes of `map`, at most `step` units a move on each.
struct WalkArea
{
    float low;
    float high;
    float step;
    std::uint16_t map = 1;
};

// One walking client: numbered frames, its walk as it believes it, what it has read of the stream.
struct WalkClient
{
    explicit WalkClient(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    std::uint32_t seq = 0;
    WalkLeg leg;
    std::chrono::steady_clock::time_point nextMove;
    // Where its next move heads for instead of a random point (its driver's choice; cleared by the move).
    std::optional<Vector2D> toward;
    std::vector<char> in = std::vector<char>(65536);
    std::size_t held = 0;
    // The write in flight and the frames queued behind it: a new write must not reuse a buffer still being sent.
    std::vector<char> out;
    std::vector<char> queued;
    bool writing = false;
    // The server closed the connection.
    bool closed = false;
    std::chrono::steady_clock::time_point lastRead;
    // What it received: frames, and the last message's category and protocol.
    std::uint64_t frames = 0;
    std::uint8_t lastCategory = 0;
    std::uint8_t lastProtocol = 0;
};

// A random walkable point of the area's square for the object.
inline bool WalkablePoint(std::mt19937& random, const WalkArea& area, ObjectKey key, Vector2D& at)
{
    std::uniform_real_distribution<float> where(area.low, area.high);
    for (int tries = 0; tries < 1000; ++tries)
    {
        at = {where(random), where(random)};
        if (AIMANAGER->IsPossible(area.map, at.x, at.y, key))
            return true;
    }
    return false;
}

// The monsters the benchmarks put among their players: 5,000, one in five aggressive, with ids above the AI
// manager's own, so its spawning never meets them.
inline constexpr std::uint32_t BENCH_MONSTERS = 5000;
inline constexpr std::uint32_t FIRST_BENCH_MONSTER_ID = 0x00100000;
inline constexpr std::uint32_t BENCH_WANDERER = 1001;   // the meadow rabbit
inline constexpr std::uint32_t BENCH_AGGRESSIVE = 1005; // the goblin scout

// Those monsters made at run time at random walkable points of the area; how many stand in the world. Under the
// game lock.
inline std::uint32_t SpawnMonsters(std::mt19937& random, const WalkArea& area)
{
    std::uint32_t spawned = 0;
    for (std::uint32_t i = 0; i < BENCH_MONSTERS; ++i)
    {
        const std::uint32_t kind = i % 5 == 0 ? BENCH_AGGRESSIVE : BENCH_WANDERER;
        const std::uint32_t id = FIRST_BENCH_MONSTER_ID + i;
        cMonster* monster = OBJECTMANAGER->AddMonster(id, kind, 0, area.map, 0);
        Vector2D at{};
        if (monster == nullptr || !WalkablePoint(random, area, monster->GetObjectKey(), at) ||
            !AIMANAGER->SetPathFinder(monster, area.map, 0))
            continue;
        monster->InitSummoned(nullptr, area.map, at.x, at.y, 0, 0, 0, 0, 0);
        spawned += OBJECTMANAGER->GetMonster(id) != nullptr ? 1 : 0;
    }
    return spawned;
}

// The connection `c` becomes the member's character (see EnterBotPlayer) standing at a random walkable point of
// the area, where its client believes it stands, walking at its character's speed. Under the game lock.
inline cPlayer* EnterAtWalkablePoint(cGameProcess& game, PerSocketContext* c, WalkClient& client, std::uint32_t member,
                                     const char16_t* prefix, std::uint32_t number, const WalkArea& area,
                                     std::mt19937& random)
{
    Vector2D at{};
    if (!WalkablePoint(random, area, {eOBJECTTYPE_PLAYER, member}, at))
        return nullptr;
    cPlayer* player = EnterBotPlayer(game, c, member, prefix, number, area.map, at);
    if (player == nullptr)
        return nullptr;
    client.leg.Place(at);
    client.leg.speed = player->GetMoveSpeed();
    return player;
}

// What a measured run's bots do besides walking: called at every turn of the driver's loop with its time, it sends
// the requests that are due.
using BotActs = std::function<void(std::chrono::steady_clock::time_point now)>;
// Whether the bots walk while they act, or stand where they entered.
enum class eBotsWalk
{
    WALK,
    STAND,
};

class cWalkBots
{
public:
    cWalkBots(const ScrambleTable& table, const WalkArea& area, std::uint32_t seed)
        : mTable(table), mArea(area), mRandom(seed)
    {
    }

    // Connects `count` clients to the game process's listener, each standing at `spot()` as its client believes.
    template <class Spot>
    void Connect(const cGameProcess& game, std::uint32_t count, Spot spot)
    {
        const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), game.GetListenPort());
        for (std::uint32_t i = 0; i < count; ++i)
        {
            mClients.push_back(std::make_unique<WalkClient>(mIo));
            WalkClient& client = *mClients.back();
            client.socket.connect(server);
            client.leg.Place(spot());
            mByPort[client.socket.local_endpoint().port()] = &client;
            ReadForever(client);
        }
    }

    // Waits until the game process has accepted every client and its world is up, then calls `prepare()` once under
    // the game lock and returns what it returned.
    template <class Prepare>
    bool WhenAccepted(cGameProcess& game, Prepare prepare)
    {
        while (true)
        {
            mIo.poll();
            cCSLock lock(game.Lock());
            std::uint32_t busy = 0, free = 0, total = 0;
            game.GetSocketContextCount(busy, free, total);
            if (busy >= mClients.size() && OBJECTMANAGER != nullptr && GRIDMANAGER != nullptr)
                return prepare();
        }
    }

    // Once accepted, every client becomes a player through `enter(c, client)` (under the game lock), `perFrame` of
    // them a game frame as logins arrive, the clients reading between: a crowd's arrival is spread over frames as in
    // play. False when one could not enter.
    template <class Enter>
    bool EnterAsLogins(cGameProcess& game, std::uint32_t perFrame, Enter enter)
    {
        std::vector<std::pair<PerSocketContext*, WalkClient*>> arriving;
        const bool accepted = WhenAccepted(game, [&] {
            // The map's path search, looked up once under the game lock; its field is read-only while it runs.
            mPaths = AIMANAGER != nullptr ? AIMANAGER->GetPathFinder(mArea.map) : nullptr;
            for (PerSocketContext* c = game.SocketContextPool().GetBusyHead(); c; c = c->next)
                if (WalkClient* client = ClientOf(*c))
                    arriving.emplace_back(c, client);
            return true;
        });
        for (std::size_t next = 0; accepted && next < arriving.size();)
        {
            {
                cCSLock lock(game.Lock());
                for (const std::size_t end = std::min(arriving.size(), next + perFrame); next < end; ++next)
                    if (!enter(arriving[next].first, *arriving[next].second))
                        return false;
            }
            mIo.run_for(std::chrono::milliseconds(16));
        }
        return accepted;
    }

    // The bot at the client end of the server's connection `c`; nullptr when it is none of these.
    WalkClient* ClientOf(const PerSocketContext& c) const
    {
        const auto found = mByPort.find(ntohs(c.addr.sin_port));
        return found == mByPort.end() ? nullptr : found->second;
    }

    // Every bot walks for `time` (unless it stands), their first moves spread over two seconds, and `acts` sends
    // what else is due.
    void Walk(std::chrono::steady_clock::duration time, const BotActs& acts = {}, eBotsWalk walk = eBotsWalk::WALK)
    {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < mClients.size(); ++i)
            mClients[i]->nextMove = start + std::chrono::milliseconds(i * 2000 / mClients.size());
        const auto end = start + time;
        while (std::chrono::steady_clock::now() < end)
        {
            const auto now = std::chrono::steady_clock::now();
            for (auto& client : mClients)
                if (walk == eBotsWalk::WALK && client->nextMove <= now)
                {
                    mLagMs.push_back(std::chrono::duration<double, std::milli>(now - client->nextMove).count());
                    SendMove(*client, now);
                }
            if (acts)
                acts(now);
            mIo.run_for(std::chrono::milliseconds(2));
        }
    }

    void Close()
    {
        for (auto& client : mClients)
            client->socket.close();
    }

    // Besides the walk's own reading: every server message a bot reads (category and protocol first) is shown to
    // `observer`, for drivers that send requests of their own.
    void ObserveMessages(std::function<void(WalkClient&, const char* payload, std::size_t length)> observer)
    {
        mObserver = std::move(observer);
    }
    // One request of the game client's protocol from the bot.
    void Send(WalkClient& client, const void* payload, std::uint16_t length)
    {
        const std::uint16_t total = static_cast<std::uint16_t>(sizeof(PacketHeader) + length);
        std::vector<char> frame(total);
        WritePacketHeader(frame.data(), 0, TOS_CLIENT_SCRAMBLED, total, ++client.seq);
        std::memcpy(frame.data() + sizeof(PacketHeader), payload, length);
        ScramblePayload(mTable, 0, total, frame.data());
        client.queued.insert(client.queued.end(), frame.begin(), frame.end());
        WriteQueued(client);
    }
    // The bots read and write for `time`.
    void RunFor(std::chrono::steady_clock::duration time) { mIo.run_for(time); }
    const std::vector<std::unique_ptr<WalkClient>>& Clients() const { return mClients; }

    // The measured run: every bot walks (unless it stands) and acts for `time` while the game's frames are
    // measured; then the game stops, the bots close and both report. A run in which a bot was closed or stopped
    // receiving has failed: the benchmark reports it as an error naming the bots lost and the server's first
    // warnings.
    void MeasuredWalk(cBenchGame& bench, const cBenchContent& content, benchmark::State& state,
                      std::chrono::steady_clock::duration time, const BotActs& acts = {},
                      eBotsWalk walk = eBotsWalk::WALK)
    {
        bench.Measure();
        Walk(time, acts, walk);
        const std::string lost = ReportServed(state, bench.Game());
        bench.Report(state, std::chrono::duration<double>(time).count());
        Close();
        Report(state, time);
        if (lost.empty())
            return;
        // A failed run prints no counters: its frame figures go with the error.
        std::string figures;
        for (const char* name : {"frame_work_median_ms", "frame_work_p99_ms", "frame_work_max_ms", "server_cpu_percent"})
            figures += std::string(" ") + name + "=" + std::to_string(static_cast<double>(state.counters[name]));
        state.SkipWithError((lost + ";" + figures + "; the server's first warnings:\n" + content.Warnings()).c_str());
    }

    // The walk's figures: the move refusals received, the moves sent a second, and how late the driver sent them
    // against the walk's plan (99th percentile; a driver that falls behind loads the server less than the clients
    // would).
    void Report(benchmark::State& state, std::chrono::steady_clock::duration time) const
    {
        state.counters["move_refusals"] = static_cast<double>(mRefusals);
        state.counters["moves_per_s"] = static_cast<double>(mLagMs.size()) / std::chrono::duration<double>(time).count();
        state.counters["move_lag_p99_ms"] = Percentile(mLagMs, 0.99);
    }

    // Served at the end of the walk: still connected and sent something in its last SERVED_WITHIN; the others were
    // closed by the server or left silent. Returns what was lost, empty when every bot was served.
    std::string ReportServed(benchmark::State& state, cGameProcess& game) const
    {
        static constexpr auto SERVED_WITHIN = std::chrono::seconds(5);
        static constexpr std::size_t SILENT_NAMED = 3;
        const auto now = std::chrono::steady_clock::now();
        const auto since = now - SERVED_WITHIN;
        std::size_t served = 0, closed = 0;
        std::string silent;
        std::size_t named = 0;
        for (const auto& client : mClients)
        {
            closed += client->closed ? 1 : 0;
            const bool heard = !client->closed && client->lastRead >= since;
            served += heard ? 1 : 0;
            if (heard || client->closed || named++ >= SILENT_NAMED)
                continue;
            silent += "\n  port " + std::to_string(client->socket.local_endpoint().port()) + ": " +
                      std::to_string(client->frames) + " frames, the last NM " + std::to_string(client->lastCategory) +
                      "/" + std::to_string(client->lastProtocol) + " " +
                      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - client->lastRead).count()) +
                      " ms ago; " + ServerSide(game, *client);
        }
        state.counters["bots_served"] = static_cast<double>(served);
        state.counters["bots_closed"] = static_cast<double>(closed);
        if (served == mClients.size())
            return {};
        return std::to_string(served) + " of " + std::to_string(mClients.size()) + " bots served: " +
               std::to_string(closed) + " closed by the server, " + std::to_string(mClients.size() - served - closed) +
               " silent for " + std::to_string(SERVED_WITHIN.count()) + " s" + silent;
    }

    // The server's record of a bot's connection: closing or not, and the output waiting for it.
    std::string ServerSide(cGameProcess& game, const WalkClient& client) const
    {
        cCSLock lock(game.Lock());
        for (PerSocketContext* c = game.SocketContextPool().GetBusyHead(); c; c = c->next)
            if (ClientOf(*c) == &client)
            {
                std::lock_guard send(c->sendLock);
                return std::string("server: flags ") + std::to_string(c->flags) + ", pending " +
                       std::to_string(c->sendLength) + ", unsent " + std::to_string(c->unsent.Size()) +
                       (c->sending ? ", a write in flight" : "");
            }
        return "server: no record";
    }

private:

    // Frames are read whole from the stream; a move refusal (NM_PLAYER 11) is counted.
    void ReadForever(WalkClient& client)
    {
        client.socket.async_read_some(
            asio::buffer(client.in.data() + client.held, client.in.size() - client.held),
            [this, &client](const asio::error_code& error, std::size_t bytes) {
                if (error)
                {
                    client.closed = error != asio::error::operation_aborted;
                    return;
                }
                client.lastRead = std::chrono::steady_clock::now();
                client.held += bytes;
                std::size_t at = 0;
                while (client.held - at >= sizeof(PacketHeader))
                {
                    PacketHeader header;
                    std::memcpy(&header, client.in.data() + at, sizeof(header));
                    if (header.tlen < sizeof(PacketHeader) || client.held - at < header.tlen)
                        break;
                    if (header.tos == TOS_SERVER_MESSAGE && header.tlen >= sizeof(PacketHeader) + 2)
                    {
                        std::string whole(client.in.data() + at, header.tlen);
                        ScramblePayload(mTable, header.Ver(), header.tlen, whole.data());
                        ++client.frames;
                        client.lastCategory = static_cast<std::uint8_t>(whole[8]);
                        client.lastProtocol = static_cast<std::uint8_t>(whole[9]);
                        // A refused bot stands where the server put it, as the game client does; one that walked
                        // on from its own belief would have every later move refused too.
                        if (const auto at = RefusedMoveAt({whole.data() + sizeof(PacketHeader),
                                                           whole.size() - sizeof(PacketHeader)}))
                        {
                            ++mRefusals;
                            client.leg.Place(*at);
                        }
                        if (mObserver)
                            mObserver(client, whole.data() + sizeof(PacketHeader), whole.size() - sizeof(PacketHeader));
                    }
                    at += header.tlen;
                }
                std::memmove(client.in.data(), client.in.data() + at, client.held - at);
                client.held -= at;
                ReadForever(client);
            });
    }

    void SendMove(WalkClient& client, std::chrono::steady_clock::time_point now)
    {
        const Vector2D here = client.leg.At(now);
        std::uniform_real_distribution<float> offset(-mArea.step, mArea.step);
        // As a game client walks round walls, a bot picks a target it can walk to straight (a few tries): one that
        // walked into a wall would part from the server's position and have its next move refused.
        // A bot heading somewhere tries a step toward it first.
        const std::optional<Vector2D> goal = std::exchange(client.toward, std::nullopt);
        Vector2D target{};
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const Vector2D step = goal && attempt == 0
                                      ? Vector2D{std::clamp(goal->x - here.x, -mArea.step, mArea.step),
                                                 std::clamp(goal->y - here.y, -mArea.step, mArea.step)}
                                      : Vector2D{offset(mRandom), offset(mRandom)};
            target = {std::clamp(here.x + step.x, mArea.low, mArea.high),
                      std::clamp(here.y + step.y, mArea.low, mArea.high)};
            if (mPaths == nullptr || mPaths->IsStraightWalkable(here, target))
                break;
        }
        const MsgPlayerMoveReq move = MoveRequest(client.leg, target, now);
        Send(client, &move, sizeof(move));
        client.nextMove = now + std::chrono::milliseconds(1000 + mRandom() % 2000);
    }

    // Writes what is queued unless a write is in flight; its end writes what was queued meanwhile.
    void WriteQueued(WalkClient& client)
    {
        if (client.writing || client.queued.empty())
            return;
        client.out.swap(client.queued);
        client.queued.clear();
        client.writing = true;
        asio::async_write(client.socket, asio::buffer(client.out),
                          [this, &client](const asio::error_code& error, std::size_t) {
                              client.writing = false;
                              if (!error)
                                  WriteQueued(client);
                          });
    }

    const ScrambleTable& mTable;
    WalkArea mArea;
    std::minstd_rand mRandom;
    asio::io_context mIo;
    std::vector<std::unique_ptr<WalkClient>> mClients;
    std::map<std::uint16_t, WalkClient*> mByPort;
    const cPathFinder* mPaths = nullptr;
    std::uint64_t mRefusals = 0;
    std::vector<double> mLagMs;
    std::function<void(WalkClient&, const char*, std::size_t)> mObserver;
};

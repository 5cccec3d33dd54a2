// The grid under 3,000 players walking at random over one map: one frame's move checks with their sight
// messages, and the recipient collection of one broadcast per player. Path search: paths per second on a
// 513 x 513 field with walls (the first sample map).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/NaviField.h"
#include "GameSrv/world/PathFinder.h"
#include "common/ReplaceFile.h"
#include "common/tests/TempFolder.h"
#include "tools/navigen/NaviGen.h"

namespace
{
class cWalker : public cBaseObject
{
public:
    cWalker(std::uint32_t id, float x, float y) : cBaseObject(2)
    {
        SetObjectId(id);
        SetPosition(x, y);
    }
    std::uint32_t GetConnectionKey() const override { return GetObjectId(); }
    SOCKET GetConnectionHandle() const override { return GetObjectId(); }
};

// 51,200 units a side. Start points and moves stay at least 1 below it, so no walker stands on the
// far edge.
constexpr float MAP_SIDE = 32 * 1600.0f;

void GridFrame(benchmark::State& state)
{
    const auto players = static_cast<std::uint32_t>(state.range(0));
    cGridManager grid;
    grid.Init(2, 0);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> where(0.0f, MAP_SIDE - 1.0f), step(-300.0f, 300.0f);
    std::vector<std::unique_ptr<cWalker>> walkers;
    for (std::uint32_t id = 1; id <= players; ++id)
    {
        walkers.push_back(std::make_unique<cWalker>(id, where(random), where(random)));
        grid.AddPlayer(walkers.back().get());
    }
    // One slot per player, so even a collection that returned the whole crowd would fit and none
    // is cut short for lack of room.
    std::vector<std::uint8_t> buffer(sizeof(SOCKET) * players);
    std::vector<double> frames;
    std::uint32_t tick = 0;
    std::uint64_t collected = 0;
    for (auto _ : state)
    {
        // The moves are made before the timer starts, so drawing random numbers and clamping are
        // not counted in the frame time.
        for (auto& walker : walkers)
            walker->SetPosition(std::clamp(walker->GetX() + step(random), 0.0f, MAP_SIDE - 1.0f),
                                std::clamp(walker->GetY() + step(random), 0.0f, MAP_SIDE - 1.0f));
        tick += 101;
        const auto start = std::chrono::steady_clock::now();
        grid.Process(tick);
        for (auto& walker : walkers)
        {
            std::uint32_t used = 0;
            // The sum is in bytes, not in recipients; the keys_per_frame counter below converts
            // it.
            collected += grid.CollectAroundPlayers(walker.get(), sizeof(SOCKET), buffer.data(),
                                                   static_cast<std::uint32_t>(buffer.size()), used);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frames.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    // Bytes become handles, then an average per frame over all walkers together. With 8-byte
    // handles, 96,000,000 bytes over 500 frames are 24,000 handles a frame, or 8 for each of 3,000
    // broadcasts.
    state.counters["keys_per_frame"] =
        static_cast<double>(collected) / sizeof(SOCKET) / static_cast<double>(frames.size());
}
BENCHMARK(GridFrame)->Arg(3000)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);

// Measures FindPath alone against a fixed field. Building the sample field, writing it to a
// temporary folder, loading it and building the nodes all happen once, before the timed loop.
void PathSearch(benchmark::State& state)
{
    cTempFolder folder("navibench");
    const std::string path = (folder.Path() / "001.navifield").string();
    ReplaceFile(path, EncodeNaviField(MakeSampleField(1)));
    cNaviField field;
    field.Load(path.c_str());
    cPathFinder finder(4096);
    // The nodes are built from the field, so this has to follow Load and come before the first
    // search.
    finder.BuildNodes(field);
    std::mt19937 random(11);
    // Pairs on either side of the first sample map's north-south ridge, so that most searches run A*.
    std::uniform_real_distribution<float> west(20000.0f, 29000.0f), east(31000.0f, 40000.0f), row(5000.0f, 40000.0f);
    // The size must match the limit of 128 handed to FindPath below.
    Vector2D points[128];
    std::uint64_t found = 0;
    for (auto _ : state)
    {
        std::uint32_t count = 0;
        // The random draws for the end points fall inside the timed loop, unlike the moves in
        // GridFrame. Adding up the return values also gives a check that searches succeed.
        found += finder.FindPath(points, count, 128, {west(random), row(random)}, {east(random), row(random)});
    }
    // kIsRate divides the count by the measured seconds: 2,000 searches in 4 s show as 500.
    state.counters["paths_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["found"] = static_cast<double>(found);
}
// With neither manual time nor a fixed count, the library times the loop itself and chooses the
// number of iterations.
BENCHMARK(PathSearch)->Unit(benchmark::kMillisecond);
} // namespace

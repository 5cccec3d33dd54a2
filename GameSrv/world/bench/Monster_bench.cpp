// 5,000 monsters on one channel (the sample content's first map): the game frame's object-manager step, and the
// same with every monster walking its roaming paths (path search when a path ends, one movement step a frame).
// Run it from the repository's data folder, which holds the sample content.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "GameSrv/services/pools/MemoryPool.h"
#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/monster/Monster.h"
#include "common/FileSystem.h"

namespace
{
// Simulated milliseconds per iteration. The clock moves by this step however long the frame really
// took, so the simulated time doesn't depend on the machine's speed.
constexpr std::uint32_t FRAME_MS = 16;

// Members are constructed in the order declared and destroyed in reverse, so the pools and the
// file system outlive the scripts and managers below them. Keep that order when adding one.
struct World
{
    World()
    {
        // The chain stops at the first failure and leaves the later parts uninitialised, so
        // nothing may be spawned unless ok is true.
        ok = stages.Load() && skills.Load() && grid.Init(2, 0) && objects.Init(0) && ai.Init(0);
    }
    // Runs before any member is destroyed, so the grid and the pools still exist while the objects
    // are released.
    ~World() { objects.Release(); }

    // Monsters at random walkable points of the map's open quarter.
    std::vector<cMonster*> Spawn(std::uint32_t count)
    {
        // The fixed seed gives the standing and the walking run the same sequence of candidate
        // points.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> where(1000.0f, 25000.0f);
        std::vector<cMonster*> monsters;
        for (std::uint32_t id = 1; monsters.size() < count; ++id)
        {
            cMonster* monster = objects.AddMonster(id, 1001, 0, 1, 0);
            // A refused monster ends the spawning early, so the list can be shorter than count;
            // the "monsters" counter shows the number really placed.
            if (monster == nullptr)
                break;
            float x = where(random), y = where(random);
            // Draws a new point until one is accepted. There is no limit on the tries, so the
            // range above must contain walkable ground.
            while (!ai.IsPossible(1, x, y, monster->GetObjectKey()))
                x = where(random), y = where(random);
            monster->SetPosition(x, y);
            monster->Movement().SetPathFinder(ai.GetPathFinder(1));
            monster->SetMoveSpeed(120, 1);
            grid.AddMonster(monster);
            monsters.push_back(monster);
        }
        return monsters;
    }

    cMemoryPool memory;
    cFileSystem files;
    cTakeDamagePool takeDamage;
    cStageScript stages;
    cSkillScript skills;
    cGridManager grid;
    cObjectManager objects;
    cAIManager ai;
    bool ok = false;
};

// Sorts the caller's samples in place and needs at least one. With 500 frames the median is
// element 250 and the 99th percentile element 495.
void Report(benchmark::State& state, std::vector<double>& frames)
{
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
}

void MonsterFrame(benchmark::State& state, bool walking)
{
    World world;
    if (!world.ok)
    {
        state.SkipWithError("the sample content did not load: run from the data folder");
        // Leaves before Spawn, which would otherwise work on managers that were never initialised.
        return;
    }
    const std::vector<cMonster*> monsters = world.Spawn(static_cast<std::uint32_t>(state.range(0)));
    std::vector<double> frames;
    std::uint32_t clock = 0;
    for (auto _ : state)
    {
        clock += FRAME_MS;
        const auto start = std::chrono::steady_clock::now();
        world.objects.Process(FRAME_MS, clock);
        // A monster whose step returns false gets its next path in the same frame, so the cost of
        // path searches is part of the frame times and shows most in the slow percentile.
        if (walking)
            for (cMonster* monster : monsters)
                if (!monster->Movement().MoveStep(FRAME_MS))
                {
                    float x = 0.0f, y = 0.0f;
                    monster->Movement().SelectNextPath(x, y);
                    monster->Movement().SetPath(x, y);
                }
        world.grid.Process(clock);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frames.push_back(ms);
        // The registrations use manual time, so each iteration must report its own duration, in
        // seconds: 4 ms is passed as 0.004.
        state.SetIterationTime(ms / 1000.0);
    }
    Report(state, frames);
    state.counters["monsters"] = static_cast<double>(monsters.size());
}

void MonsterFrameStanding(benchmark::State& state)
{
    MonsterFrame(state, false);
}
void MonsterFrameWalking(benchmark::State& state)
{
    MonsterFrame(state, true);
}
// The argument arrives as state.range(0), the monster count. The fixed 500 iterations give both
// runs the same number of samples for their percentiles.
BENCHMARK(MonsterFrameStanding)->Arg(5000)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(MonsterFrameWalking)->Arg(5000)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);
} // namespace

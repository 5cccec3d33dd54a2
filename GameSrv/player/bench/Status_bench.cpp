// A full status recalculation of a level-50 character wearing items, and one damage computation, with the sample
// content's status and formula tables. Run it from the repository's data folder, which holds the sample content.
#include <benchmark/benchmark.h>

#include "GameSrv/data/StatusTable.h"
#include "GameSrv/player/PlayerStatus.h"
#include "GameSrv/world/combat/DamageCalc.h"
#include "common/FileSystem.h"

namespace
{
struct Tables
{
    Tables() { ok = table.LoadAll(); }
    cFileSystem fileSystem;
    cStatusTable table;
    bool ok = false;
};

Tables& Content()
{
    static Tables tables;
    return tables;
}

void BM_StatusRecalculation(benchmark::State& state)
{
    if (!Content().ok)
        return state.SkipWithError("run from the data folder: the status tables did not load");
    cPlayerStatus status{&Content().table};
    StatusSubject subject;
    subject.job = 1100;
    subject.level = 50;
    subject.bagEnd = 82;
    ItemAbilityBlock items;
    items.b[0] = 40;
    items.b[4] = 30;
    items.b[5] = 45;
    items.a[0] = 5;
    items.a[22] = 20;
    items.a[60] = 10;
    status.CalcAll(subject, items);
    for (auto _ : state)
    {
        status.Recalc(subject, items);
        benchmark::DoNotOptimize(status.Attribute(ATTR_MELEE_MAX));
    }
}
BENCHMARK(BM_StatusRecalculation);

void BM_PhysicalDamage(benchmark::State& state)
{
    if (!Content().ok)
        return state.SkipWithError("run from the data folder: the status tables did not load");
    const cDamageCalc calc{&Content().table};
    std::uint32_t attack = 100;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(calc.PhyDamage(2, 40, 3, 45, attack, 10, 20, 150, 5.0f, 1.2f));
        attack = attack == 300 ? 100 : attack + 1;
    }
}
BENCHMARK(BM_PhysicalDamage);
} // namespace

// The grid's id index against a standard map: inserts, removals from the middle of probe runs, growth, and ids
// that fill the table's wrap-around.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "GameSrv/world/GridIndex.h"
#include "GameSrv/world/GridPool.h"

TEST(GridIndex, AgreesWithAStandardMapThroughInsertsRemovalsAndGrowth)
{
    std::vector<GridNode> nodes(3000);
    cGridIndex index;
    std::unordered_map<std::uint32_t, GridNode*> expected;
    std::mt19937 random(17);
    // A narrow id range keeps the table crowded: removals land inside probe runs and across its end.
    std::uniform_int_distribution<std::uint32_t> pick(1, 3000);
    for (int step = 0; step < 40'000; ++step)
    {
        const std::uint32_t id = pick(random);
        GridNode* node = &nodes[id - 1];
        if (random() % 3 != 0)
            ASSERT_EQ(index.Insert(id, node, nullptr, id + 100), expected.emplace(id, node).second) << step;
        else
            ASSERT_EQ(index.Erase(id), expected.erase(id) == 1) << step;
        ASSERT_EQ(index.Size(), expected.size()) << step;
        if (step % 97 == 0)
            for (std::uint32_t probe = 1; probe <= 3000; ++probe)
            {
                const auto found = expected.find(probe);
                ASSERT_EQ(index.Find(probe), found != expected.end() ? found->second : nullptr)
                    << "step " << step << " id " << probe;
                // An entry's connection moves with it when a removal shifts it back.
                ASSERT_EQ(index.FindHandle(probe), found != expected.end() ? probe + 100 : INVALID_SOCKET)
                    << "step " << step << " id " << probe;
            }
    }
}

TEST(GridIndex, AnIdOfZeroIsAnIdLikeAnyOther)
{
    GridNode zero, one;
    cGridIndex index;
    EXPECT_EQ(index.Find(0), nullptr);
    EXPECT_TRUE(index.Insert(0, &zero, nullptr));
    EXPECT_TRUE(index.Insert(1, &one, nullptr));
    EXPECT_FALSE(index.Insert(0, &one, nullptr));
    EXPECT_EQ(index.Find(0), &zero);
    EXPECT_TRUE(index.Erase(0));
    EXPECT_FALSE(index.Erase(0));
    EXPECT_EQ(index.Find(1), &one);
}

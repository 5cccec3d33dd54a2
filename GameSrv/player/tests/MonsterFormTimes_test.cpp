// The cool times of a monster form's attacks: the plain attacks shorten with the attack speed (within its bounds),
// the others do not, and the last 100 ms are forgiven.
#include "GameSrv/player/MonsterFormTimes.h"

#include <gtest/gtest.h>

namespace
{
TEST(MonsterFormTimes, ACoolTimeLastsByTheAttackAndTheSpeed)
{
    struct Case
    {
        const char* name;
        std::uint32_t attack;
        std::uint32_t coolTime;
        float speed;
        std::uint32_t left; // right after the start
    };
    const Case cases[] = {
        {"a plain attack at speed 1", 0, 1000, 1.0f, 900},
        {"a plain attack at speed 1.5", 1, 1000, 1.5f, 400},
        {"speed 2.5 counts as 1.9: 100 ms, all forgiven", 0, 1000, 2.5f, 0},
        {"speed 0 counts as 0.1", 0, 1000, 0.0f, 1800},
        {"attack 2 ignores the speed", 2, 1000, 2.5f, 900},
        {"100 ms or less is ready at once", 4, 100, 1.0f, 0},
        {"101 ms leaves 1", 3, 101, 1.0f, 1},
    };
    for (const Case& c : cases)
    {
        cMonsterFormTimes times;
        times.Start(c.attack, c.coolTime, c.speed, 5000);
        EXPECT_EQ(times.Left(c.attack, 5000), c.left) << c.name;
        EXPECT_EQ(times.IsReady(c.attack, 5000), c.left == 0) << c.name;
        EXPECT_TRUE(times.IsReady(c.attack, 5000 + c.left)) << c.name;
    }
}

TEST(MonsterFormTimes, EachAttackCoolsOnItsOwnAndANewFormStartsReady)
{
    cMonsterFormTimes times;
    EXPECT_TRUE(times.IsReady(0, 0));
    times.Start(2, 1100, 1.0f, 100);
    EXPECT_FALSE(times.IsReady(2, 1099));
    EXPECT_TRUE(times.IsReady(2, 1100));
    EXPECT_TRUE(times.IsReady(3, 100));
    times.Reset();
    EXPECT_TRUE(times.IsReady(2, 100));
    // Attack numbers beyond the five are never ready and start nothing.
    times.Start(5, 1000, 1.0f, 100);
    EXPECT_FALSE(times.IsReady(5, 100000));
}
} // namespace

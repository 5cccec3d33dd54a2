/*
 * Tests formatting into a string with a length limit, and the random choice of a list element.
 */
#include "common/Utility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(FormatString, FormatsAndCutsAt1022Characters)
{
    std::string out = "old";
    EXPECT_EQ(FormatString(out, "./Script/Resource/MonsterRegen%d_%d.txt", 3, 12), "./Script/Resource/MonsterRegen3_12.txt");
    // The answer is the out string itself, not a copy.
    EXPECT_EQ(&FormatString(out, "%s", std::string(2000, 'x').c_str()), &out);
    EXPECT_EQ(out, std::string(1022, 'x'));
}

TEST(PickRandom, PicksAnElementOrNothingFromAnEmptyList)
{
    int a = 1, b = 2, c = 3;
    const std::vector<int*> list = {&a, &b, &c};
    std::vector<bool> seen(3, false);
    for (int i = 0; i < 300; ++i)
    {
        int* picked = PickRandom(list);
        ASSERT_TRUE(picked == &a || picked == &b || picked == &c);
        // The values 1 to 3 map to the places 0 to 2.
        seen[static_cast<std::size_t>(*picked - 1)] = true;
    }
    // With even chances, 300 picks miss one of three elements practically never.
    EXPECT_EQ(seen, std::vector<bool>(3, true));
    EXPECT_EQ(PickRandom(std::vector<int*>{}), nullptr);
    // An empty list gives the element type's zero value: null for pointers, 0 for int.
    EXPECT_EQ(PickRandom(std::vector<int>{}), 0);
}
} // namespace

// The check that every protocol category list runs when it is compiled: a number taken twice, or one that does not
// fit a protocol byte, fails it.
#include "common/net/ProtocolNumbers.h"

#include <gtest/gtest.h>

namespace
{
TEST(ProtocolNumbers, RefusesARepeatedOrOutOfRangeNumber)
{
    struct Case
    {
        const char* name;
        bool distinct;
        bool expected;
    };
    constexpr Case cases[] = {
        {"empty", ProtocolNumbersDistinct({}), true},
        {"both ends of the byte", ProtocolNumbersDistinct({0, 1, 254, 255}), true},
        {"out of order", ProtocolNumbersDistinct({9, 2, 40, 3}), true},
        {"a repeat apart", ProtocolNumbersDistinct({3, 7, 11, 3}), false},
        {"a repeat side by side", ProtocolNumbersDistinct({0, 0}), false},
        {"above a byte", ProtocolNumbersDistinct({1, 256}), false},
        {"negative", ProtocolNumbersDistinct({-1, 2}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.distinct, c.expected) << c.name;
}
} // namespace

/*
 * Checks the text-to-number functions and FloatToInt against tables of value and stopping point.
 * The end column counts the characters used, so it shows where parsing stopped as well as what it
 * made.
 */
#include "common/NumberParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
TEST(StrToLong, FollowsBaseSignAndSaturationRules)
{
    struct Case
    {
        const char* text;
        int base;
        // Compared as 32 bits so that signed and unsigned readings fit one column: -1 and
        // 4294967295 are both 0xFFFFFFFF.
        std::uint32_t value; // the 32 bits of the result
        std::ptrdiff_t end;
    };
    // Base 0 goes by the prefix, so "019" is octal and stops at the 9 with value 1. Too large a
    // number saturates but its digits are still consumed, and without a digit the end stays at 0,
    // even after a sign.
    const Case cases[] = {
        {"0x1F", 0, 31, 4},
        {"0X1f", 16, 31, 4},
        {"017", 0, 15, 3},
        {"019", 0, 1, 2},
        {"017", 10, 17, 3},
        {"4294967295", 10, 0xFFFFFFFFu, 10},
        {"4294967296", 10, 0xFFFFFFFFu, 10},
        {"99999999999999999999999x", 10, 0xFFFFFFFFu, 23},
        {"-2147483648", 10, 0x80000000u, 11},
        {"-2147483649", 10, 0x80000000u, 11},
        {"-1", 10, 0xFFFFFFFFu, 2},
        {" \t+12abc", 10, 12, 5},
        {"0x10", 10, 0, 1},
        {"300", 10, 300, 3},
        {"abc", 10, 0, 0},
        {"-", 10, 0, 0},
        {"", 10, 0, 0},
        {"zz", 36, 35 * 36 + 35, 2},
        {"12", 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        const char* end = nullptr;
        EXPECT_EQ(static_cast<std::uint32_t>(StrToLong(c.text, &end, c.base)), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.end) << c.text;
    }
    EXPECT_EQ(StringToInt("-42 rest"), -42);
    // 300 - 256 = 44: the narrowing happens in the cast, not in StringToInt.
    EXPECT_EQ(static_cast<std::uint8_t>(StringToInt("300")), 44);
}

TEST(StrToDouble, ReadsMantissaAndExponent)
{
    struct Case
    {
        const char* text;
        double value;
        std::ptrdiff_t end;
    };
    // An exponent mark without digits is consumed but changes nothing, so "2e-" is 2 with end 3. A
    // lone "-" or "." also moves the end to 1, whereas StrToLong leaves it at 0 for "-".
    const Case cases[] = {
        {"-1.5e2", -150.0, 6}, {"-1.5e", -1.5, 5},   {"2e-", 2.0, 3},   {".", 0.0, 1},
        {" \t2.25x", 2.25, 6}, {"+.5", 0.5, 3},     {"7.", 7.0, 2},   {"abc", 0.0, 0},
        {"-", 0.0, 1},         {"1E+3", 1000.0, 4}, {"25e-1", 2.5, 5}, {"e5", 0.0, 0},
    };
    for (const Case& c : cases)
    {
        const char* end = nullptr;
        EXPECT_DOUBLE_EQ(StrToDouble(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.end) << c.text;
    }
    // A huge exponent saturates at once instead of looping for every unit of it.
    EXPECT_TRUE(std::isinf(StrToDouble("1e99999999999", nullptr)));
    EXPECT_EQ(StrToDouble("1e-99999999999", nullptr), 0.0);
}

TEST(FloatToInt, RoundsUpOnlyNearlyWholePositiveFractions)
{
    struct Case
    {
        float value;
        int result;
    };
    // The step up lies between the fractions .9989 and .9991 and applies to positive values;
    // -2.9995 is cut to -2. Values beyond the int range stop at its limits and NAN gives 0.
    const Case cases[] = {
        {2.9989f, 2}, {2.9995f, 3}, {-2.9995f, -2}, {0.0f, 0},        {0.9991f, 1},
        {7.0f, 7},    {-0.5f, 0},   {3e9f, 2147483647}, {-3e9f, -2147483647 - 1}, {NAN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToInt(c.value), c.result) << c.value;
}
} // namespace

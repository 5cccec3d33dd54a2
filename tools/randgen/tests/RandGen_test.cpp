/*
 * Checks the table generators and the byte format they are written in. Values are compared through
 * their encoded bytes where repeatability matters, and decoded by hand where the layout matters,
 * so a change to either the number sequence or the file format shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tools/randgen/RandGen.h"

TEST(RandGen, SameSeedSameBytesOtherSeedOtherBytes)
{
    EXPECT_EQ(EncodeTable(MakeFractions(1000, 7)), EncodeTable(MakeFractions(1000, 7)));
    EXPECT_NE(EncodeTable(MakeFractions(1000, 7)), EncodeTable(MakeFractions(1000, 8)));
}

TEST(RandGen, FractionsStayInUnitIntervalAndSpreadOverIt)
{
    std::vector<double> values = MakeFractions(100000, RAND_DEFAULT_SEED);
    int buckets[10] = {};
    for (double value : values)
    {
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        // The two asserts above keep the index within 0 to 9; a value of 1.0 would count into
        // buckets[10], past the end.
        ++buckets[static_cast<int>(value * 10)];
    }
    for (int count : buckets)
        EXPECT_NEAR(count, 10000, 600); // a uniform spread; a broken scale would empty most buckets
}

TEST(RandGen, HundredthsHoldEachPercentOnce)
{
    std::vector<double> values = MakeHundredths(RAND_DEFAULT_SEED);
    ASSERT_EQ(values.size(), RAND_HUNDRED_COUNT);
    std::vector<int> percents;
    // Adding 0.5 rounds to the nearest percent: 0.29 * 100 comes out just under 29, and the cast
    // alone would cut it to 28.
    for (double value : values)
        percents.push_back(static_cast<int>(value * 100 + 0.5));
    // Must run before the sort below, which destroys the order it tests.
    EXPECT_FALSE(std::is_sorted(percents.begin(), percents.end()));
    std::sort(percents.begin(), percents.end());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(percents[i], i);
}

TEST(RandGen, EncodingIsMagicCountThenLittleEndianDoubles)
{
    std::vector<unsigned char> bytes = EncodeTable({0.5, 0.25});
    ASSERT_EQ(bytes.size(), 6u + 16u);
    EXPECT_EQ(bytes[0], 'R');
    EXPECT_EQ(bytes[1], 'T');
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[3] | bytes[4] | bytes[5], 0);
    // 0.5 is 0x3FE0000000000000: its high byte comes last
    EXPECT_EQ(bytes[13], 0x3F);
    EXPECT_EQ(bytes[12], 0xE0);
    double second;
    std::memcpy(&second, &bytes[14], 8);
    EXPECT_EQ(second, 0.25);
}

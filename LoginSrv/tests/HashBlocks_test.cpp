#include <gtest/gtest.h>

#include "LoginSrv/HashBlocks.h"

namespace
{
constexpr std::size_t kBlock = 1 << 20;
} // namespace

// While computations overlap, a block given back is the next one taken; once none runs, only the kept ones stay.
TEST(HashBlocks, KeptForReuseWhileBusyGivenBackWhenIdle)
{
    cHashBlocks blocks(1);
    std::uint8_t* first = blocks.Take(kBlock);
    std::uint8_t* second = blocks.Take(kBlock);
    std::uint8_t* third = blocks.Take(kBlock);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first[kBlock - 1], 0); // new blocks are zero
    EXPECT_EQ(blocks.MappedBytes(), 3 * kBlock);

    blocks.Give(first, kBlock);
    blocks.Give(second, kBlock);
    EXPECT_EQ(blocks.MappedBytes(), 3 * kBlock); // the third still runs
    EXPECT_EQ(blocks.Take(kBlock), second);      // the most recent first
    EXPECT_EQ(blocks.MappedBytes(), 3 * kBlock);

    blocks.Give(second, kBlock);
    blocks.Give(third, kBlock);
    EXPECT_EQ(blocks.MappedBytes(), kBlock);
    EXPECT_EQ(blocks.Take(kBlock), third);
    blocks.Give(third, kBlock);
    EXPECT_EQ(blocks.MappedBytes(), kBlock);
}

// A block is reused only for a computation of its size; sizes of other parameters come and go.
TEST(HashBlocks, ReusedOnlyAtItsSize)
{
    cHashBlocks blocks(1);
    std::uint8_t* large = blocks.Take(2 * kBlock);
    blocks.Give(large, 2 * kBlock);
    std::uint8_t* small = blocks.Take(kBlock);
    EXPECT_NE(small, large);
    EXPECT_EQ(blocks.MappedBytes(), 3 * kBlock);
    blocks.Give(small, kBlock);
    EXPECT_EQ(blocks.MappedBytes(), kBlock);
    EXPECT_EQ(blocks.Take(kBlock), small);
    blocks.Give(small, kBlock);
}

TEST(HashBlocks, NoMemoryIsNullAndEndsTheComputation)
{
    cHashBlocks blocks(0);
    std::uint8_t* block = blocks.Take(kBlock);
    EXPECT_EQ(blocks.Take(~std::size_t{0} / 2), nullptr);
    EXPECT_EQ(blocks.MappedBytes(), kBlock);
    blocks.Give(block, kBlock); // the failed one does not count as running
    EXPECT_EQ(blocks.MappedBytes(), 0u);
}

#include <gtest/gtest.h>

#include "common/net/LinkSeq.h"

namespace
{
TEST(LinkSeq, NumbersSkipZeroAndPositionsDoNotWrap)
{
    EXPECT_EQ(NextSeq(1), 2u);
    EXPECT_EQ(NextSeq(0xFFFFFFFFu), 1u);

    const std::uint64_t top = FirstPosition(0xFFFFFFFFu);
    EXPECT_EQ(SeqAt(top), 0xFFFFFFFFu);
    EXPECT_EQ(SeqAt(top + 1), 1u);
    struct Case
    {
        std::uint32_t seq;
        std::uint64_t near;
        std::uint64_t position;
    };
    const Case cases[] = {
        {1, top, top + 1},                                // the wrap is one step
        {0xFFFFFFFEu, top + 1, top - 1},                  // and back across it
        {5, FirstPosition(5), FirstPosition(5)},          // the number itself
        {0x80000000u, FirstPosition(1), FirstPosition(1) + 0x7FFFFFFFu}, // half a turn ahead
        {0x80000001u, FirstPosition(1), FirstPosition(1) - 0x7FFFFFFFu}, // a step further is behind
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PositionOf(c.seq, c.near), c.position) << std::hex << c.seq;
        EXPECT_EQ(SeqAt(PositionOf(c.seq, c.near)), c.seq);
    }
}
} // namespace

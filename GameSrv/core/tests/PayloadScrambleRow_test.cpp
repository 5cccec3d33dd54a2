// The key row of a scrambled frame never turns its first payload byte into the console category, which a receiver
// would take for a plain frame.
#include <gtest/gtest.h>

#include "GameSrv/core/session/PayloadScramble.h"

TEST(PayloadScrambleRow, SkipsEveryRowThatWouldMakeTheFirstByteReadAsTheConsole)
{
    ScrambleTable table{};
    for (std::size_t row = 0; row < table.size(); ++row)
        table[row] = {static_cast<std::uint8_t>(row), 0, 0, 0};
    table[5][0] = 30 ^ 14; // category 30 under row 5 reads 14
    table[6][0] = 30 ^ 14;
    for (std::uint8_t row = 0; row < 16; ++row)
    {
        const std::uint8_t chosen = UnambiguousRow(table, row, 30);
        EXPECT_NE(30 ^ table[chosen][0], 14) << int(row);
        if (row != 5 && row != 6)
        {
            EXPECT_EQ(chosen, row);
        }
    }
    EXPECT_EQ(UnambiguousRow(table, 5, 30), 7);
    EXPECT_EQ(UnambiguousRow(table, 5, 3), 5); // another category keeps its row
}

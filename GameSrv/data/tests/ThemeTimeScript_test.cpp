/*
 * Loads the channel time table from several texts and checks the row count, the look-up by channel
 * and the error text. Rows hold a channel, a fixed time and a variable time, and an empty file is
 * a valid table.
 */
#include "GameSrv/data/ThemeTimeScript.h"

#include <gtest/gtest.h>

#include "TableFixture.h"

namespace
{
using ThemeTimeScriptTest = TableFixture;

TEST_F(ThemeTimeScriptTest, Rows)
{
    struct Case
    {
        const char* text;
        bool loads;
        size_t channels;
    } cases[] = {
        {"", true, 0},
        {"200 12 24\r\n201\t18\t6\n", true, 2},
        {"200 12 24\n200 18 6\n", false, 0}, // a channel twice
        {"200 12 24\n201 18\n", false, 0},   // a row cut short
    };
    for (const Case& c : cases)
    {
        Write("themetime.txt", c.text);
        cThemeTimeScript table;
        EXPECT_EQ(table.Load(), c.loads) << c.text;
        // The error text must be empty exactly when the load succeeded.
        EXPECT_EQ(table.GetLoadError().empty(), c.loads) << c.text;
        if (c.loads)
        {
            EXPECT_EQ(table.GetCount(), c.channels) << c.text;
        }
    }
    // Reuses the two-row case by its index, so new cases belong behind it.
    Write("themetime.txt", cases[1].text);
    cThemeTimeScript table;
    ASSERT_TRUE(table.Load());
    ASSERT_NE(table.Find(201), nullptr);
    EXPECT_EQ(table.Find(201)->mFixTime, 18);
    EXPECT_EQ(table.Find(201)->mVarTime, 6);
    EXPECT_EQ(table.Find(202), nullptr);
    Remove("themetime.txt");
    EXPECT_FALSE(table.Load()); // the table is part of every world server's start
    // The failed load also drops the two channels loaded before.
    EXPECT_EQ(table.GetCount(), 0u);
}
} // namespace

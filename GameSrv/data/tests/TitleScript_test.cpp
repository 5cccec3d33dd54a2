/*
 * Loads title definitions, checks which rows are kept or refused, and follows the global pointer
 * from load to release. The tables in the loop end with each pass, so the later one can become the
 * global.
 */
#include "GameSrv/data/TitleScript.h"

#include <gtest/gtest.h>

#include "TableFixture.h"

namespace
{
using TitleScriptTest = TableFixture;

TEST_F(TitleScriptTest, Rows)
{
    // A row has seven columns, the first being the title id and the fourth the influence id.
    struct Case
    {
        const char* text;
        bool loads;
        size_t titles;
    } cases[] = {
        {"0 a b 900 x y z\n-3 a b 900 x y z\n", true, 0},   // ids 0 and below add nothing
        {"12 a b 900 x y z\n12 a b 901 x y z\n", false, 0}, // repeated title
        {"12 a b 900 x y\n", false, 0},
        {"12 a b 0 x y z\n13 a b 901 x y z\n", true, 2},
    };
    for (const Case& c : cases)
    {
        Write("Title_Define.txt", c.text);
        cTitleScript table;
        EXPECT_EQ(table.Load(), c.loads) << c.text;
        if (c.loads)
        {
            EXPECT_EQ(table.GetCount(), c.titles) << c.text;
        }
    }
    Write("Title_Define.txt", cases[3].text);
    cTitleScript table;
    ASSERT_TRUE(table.Load());
    ASSERT_NE(table.GetTitle(12), nullptr);
    // An influence id of 0 does not drop the row, unlike a title id of 0.
    EXPECT_EQ(table.GetTitle(12)->mInfluenceId, 0);  // exists, grants nothing
    EXPECT_EQ(table.GetTitle(13)->mInfluenceId, 901);
    EXPECT_EQ(TITLESCRIPT, &table);
    // Release clears the global pointer while the object itself still lives.
    table.Release();
    EXPECT_EQ(TITLESCRIPT, nullptr);
    Remove("Title_Define.txt");
    cTitleScript missing;
    EXPECT_FALSE(missing.Load());
}
} // namespace

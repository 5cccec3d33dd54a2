/*
 * Checks that CompareNoCase ignores letter case, yet still orders different words and puts a
 * prefix before the longer word.
 */
#include "GameSrv/data/CompareNoCase.h"

#include <gtest/gtest.h>

namespace
{
TEST(CompareNoCaseTest, FoldsLetterCaseOnly)
{
    struct Case
    {
        const char* token;
        const char* word;
        int sign;
    } cases[] = {
        {"mix", "mix", 0}, {"MIX", "mix", 0}, {"Mix", "mix", 0}, {"mixx", "mix", 1},
        {"mi", "mix", -1}, {"max", "mix", -1}, {"", "mix", -1}, {"wave", "WAVE", 0},
    };
    for (const Case& c : cases)
    {
        const int result = CompareNoCase(c.token, c.word);
        // Reduces the result to -1, 0 or 1, so a comparison may return any positive or negative
        // number.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.token << " / " << c.word;
    }
}
} // namespace

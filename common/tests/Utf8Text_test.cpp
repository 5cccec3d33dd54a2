/*
 * Checks that bytes which form no valid UTF-8 are replaced by U+FFFD while valid text passes
 * unchanged.
 */
#include <gtest/gtest.h>

#include "common/db/Utf8Text.h"

namespace
{
TEST(Utf8Text, BytesOutsideWellFormedSequencesBecomeReplacementCharacters)
{
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    struct Case
    {
        const char* name;
        std::string text;
        std::string repaired;
    };
    // Each bad byte gets its own replacement: a surrogate's three bytes give three, and a sequence
    // cut after two bytes gives two.
    const Case cases[] = {
        {"plain", "plain text", "plain text"},
        {"two, three and four bytes", "\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80", "\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80"},
        {"a Latin-1 byte", "caf\xE9!", "caf" + r + "!"},
        {"stray continuation and 0xFF", "\x80x\xFF", r + "x" + r},
        {"overlong form of NUL", "\xC0\x80", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"sequence cut by the end", "ok\xE2\x82", "ok" + r + r},
    };
    for (const Case& c : cases)
    {
        // A text counts as valid exactly when the repair has nothing to change.
        EXPECT_EQ(IsValidUtf8(c.text), c.text == c.repaired) << c.name;
        const std::string repaired = ReplaceInvalidUtf8(c.text);
        EXPECT_EQ(repaired, c.repaired) << c.name;
        // A replacement takes three bytes, so the two bytes C0 80 grow to six; the length bound
        // has to allow for that.
        EXPECT_LE(repaired.size(), MaxRepairedUtf8Length(c.text.size())) << c.name;
        EXPECT_TRUE(IsValidUtf8(repaired)) << c.name;
    }
}
} // namespace

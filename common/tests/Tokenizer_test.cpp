/*
 * Tests the cutting of a text into fields at a chosen set of separator bytes, with comments from
 * -- or // to the line end left out. Fields come one by one from GetToken until it answers false.
 * Alongside, GetLine follows the reading position, GetTokenLine stays with the field handed out
 * last, and AtEnd tells whether another field is still to come.
 */
#include "common/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr const char* kBlanks = " \t\r\n";
// With the quote as a separator the quotes vanish, but they do not hold a name together: "Goblin
// King" still gives two fields.
constexpr const char* kBlanksAndQuote = " \t\r\n\"";

// Uses the tokenizer up, so afterwards its line is the last one of the text.
std::vector<std::string> AllTokens(cTokenizer& tokenizer)
{
    std::vector<std::string> tokens;
    std::string token;
    while (tokenizer.GetToken(token))
        tokens.push_back(token);
    return tokens;
}

TEST(Tokenizer, CutsFieldsAndSkipsComments)
{
    struct Case
    {
        std::string text;
        const char* separators;
        std::vector<std::string> tokens;
        std::uint32_t lines;
    };
    const Case cases[] = {
        {"10\t20\r\n30\t40\r\n", kBlanks, {"10", "20", "30", "40"}, 3},
        {"10 20--note\n7//x\n-5 --5\n8", kBlanks, {"10", "20", "7", "-5", "8"}, 4},
        {"\"Goblin King\"\t3\n", kBlanksAndQuote, {"Goblin", "King", "3"}, 2},
        {"\"Goblin King\"\t3\n", kBlanks, {"\"Goblin", "King\"", "3"}, 2},
        {"a b\n// last line without a line end", kBlanks, {"a", "b"}, 2},
        {"a/b-c / - x", kBlanks, {"a/b-c", "/", "-", "x"}, 1},
        {std::string("x\0y z", 5), kBlanks, {std::string("x\0y", 3), "z"}, 1},
        {"", kBlanks, {}, 1},
    };
    for (const Case& c : cases)
    {
        // The size is passed along, so the NUL in one of the cases is an ordinary byte of its
        // field and not the end of the text.
        cTokenizer tokenizer(c.text.data(), static_cast<std::uint32_t>(c.text.size()), c.separators, "case");
        EXPECT_EQ(AllTokens(tokenizer), c.tokens) << c.text;
        EXPECT_EQ(tokenizer.GetLine(), c.lines) << c.text;
        EXPECT_TRUE(tokenizer.AtEnd()) << c.text;
    }
}

TEST(Tokenizer, LongFieldKeepsItsFirst255Bytes)
{
    const std::string text = std::string(300, 'a') + " next";
    cTokenizer tokenizer(text.data(), static_cast<std::uint32_t>(text.size()), kBlanks, "long");
    std::string token;
    ASSERT_TRUE(tokenizer.GetToken(token));
    // The 45 bytes beyond the limit are dropped and do not come back as a field of their own.
    EXPECT_EQ(token, std::string(255, 'a'));
    ASSERT_TRUE(tokenizer.GetToken(token));
    EXPECT_EQ(token, "next");
}

TEST(Tokenizer, AtEndLooksAheadWithoutMoving)
{
    const std::string text = "1 -- one\n\t// two\r\n  \n2 // last";
    cTokenizer tokenizer(text.data(), static_cast<std::uint32_t>(text.size()), kBlanks, "ahead");
    std::string token;
    EXPECT_FALSE(tokenizer.AtEnd());
    ASSERT_TRUE(tokenizer.GetToken(token));
    EXPECT_EQ(token, "1");
    EXPECT_FALSE(tokenizer.AtEnd());
    EXPECT_FALSE(tokenizer.AtEnd());
    // Finding the 2 takes a look past three line ends, yet the line stays 1 until the next
    // GetToken really moves there.
    EXPECT_EQ(tokenizer.GetLine(), 1u);
    ASSERT_TRUE(tokenizer.GetToken(token));
    EXPECT_EQ(token, "2");
    EXPECT_EQ(tokenizer.GetLine(), 4u);
    // A comment is all that is left, and that counts as the end.
    EXPECT_TRUE(tokenizer.AtEnd());
    EXPECT_FALSE(tokenizer.GetToken(token));
}

TEST(Tokenizer, TokenLineIsTheLineTheFieldBeganOn)
{
    // A field ended by its line end or by a comment has already moved the line counter on.
    const std::string text = "a b\nc//x\n\n  d\r\n-- skip\ne";
    cTokenizer tokenizer(text.data(), static_cast<std::uint32_t>(text.size()), kBlanks, "lines");
    EXPECT_EQ(tokenizer.GetTokenLine(), 1u);
    const std::pair<const char*, std::uint32_t> expected[] = {{"a", 1}, {"b", 1}, {"c", 2}, {"d", 4}, {"e", 6}};
    std::string token;
    for (const auto& [field, line] : expected)
    {
        ASSERT_TRUE(tokenizer.GetToken(token));
        EXPECT_EQ(token, field);
        EXPECT_EQ(tokenizer.GetTokenLine(), line) << field;
    }
    EXPECT_EQ(tokenizer.GetLine(), 6u);
    EXPECT_FALSE(tokenizer.GetToken(token));
    EXPECT_EQ(tokenizer.GetTokenLine(), 6u);
}

TEST(Tokenizer, UsedUpTextLeavesTheOutTextAlone)
{
    const std::string text = "7";
    cTokenizer tokenizer(text.data(), 1, kBlanks, "one");
    std::string token;
    ASSERT_TRUE(tokenizer.GetToken(token));
    EXPECT_FALSE(tokenizer.GetToken(token));
    // A failed GetToken leaves the previous field in place, so a caller has to go by the answer
    // and not by the text.
    EXPECT_EQ(token, "7");
}

TEST(Tokenizer, SeparatorsCanBeReplacedIncludingHighBytes)
{
    // The literal is split because the hex escape would otherwise take in the c that follows.
    const std::string text = "a,b\xA0" "c d";
    cTokenizer tokenizer(text.data(), static_cast<std::uint32_t>(text.size()), ",\xA0", "custom");
    // The given set replaces the blanks entirely, so the space in the last field is kept.
    EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"a", "b", "c d"}));
}
} // namespace

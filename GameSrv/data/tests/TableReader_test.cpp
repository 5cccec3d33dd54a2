/*
 * Checks the reader that cuts resource files into tokens and turns them into typed columns. Each
 * test writes a file through the fixture, opens a reader on its relative path and takes the values
 * in file order. Reads return false on failure and leave a message with path and line in the
 * reader, so calls can be chained with && and the message read afterwards.
 */
#include "GameSrv/data/TableReader.h"

#include <gtest/gtest.h>

#include "TableFixture.h"

namespace
{
class TableReaderTest : public TableFixture
{
protected:
    // All tokens of a file of the given text.
    std::vector<std::string> Tokens(const std::string& text)
    {
        // Every call overwrites the same file, so the reader is opened only after the new text is
        // written.
        Write("tokens.txt", text);
        cTableReader reader("./Script/Resource/tokens.txt");
        EXPECT_TRUE(reader.Open());
        std::vector<std::string> tokens;
        std::string token;
        while (!reader.AtEnd() && reader.Token(token))
            tokens.push_back(token);
        return tokens;
    }
};

TEST_F(TableReaderTest, CutsTokensAtSeparatorsAndComments)
{
    // A comment mark ends a token even without a space before it, as in "20--note". A single minus
    // belongs to the number, so "-5" is a token while "--5" is a comment.
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"10 20--note", {"10", "20"}},
        {"7//x", {"7"}},
        {"1\t2\r\n3 // rest\n-5 --5", {"1", "2", "3", "-5"}},
        {"-- only a comment\n", {}},
        {"1 2\n-- trailing comment", {"1", "2"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(TableReaderTest, LongTokenKeepsItsFirst255Bytes)
{
    // The 45 bytes beyond the limit are dropped, not returned as a token of their own, so the
    // columns after a long name stay in step.
    const std::vector<std::string> tokens = Tokens(std::string(300, 'a') + " next");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(255, 'a'));
    EXPECT_EQ(tokens[1], "next");
}

TEST_F(TableReaderTest, NumbersAreCutToTheColumnWidth)
{
    Write("numbers.txt", "abc 0x10 300 300 12abc -1 4294967296 1.5e2 90 2 2 0");
    cTableReader reader("./Script/Resource/numbers.txt");
    ASSERT_TRUE(reader.Open());
    // The start values differ from the expected results, so a read that succeeds without storing
    // anything is noticed.
    uint32_t word = 1, hex = 1, wide = 0, trailing = 0, negative = 0, huge = 0;
    uint8_t narrow = 0, flagOne = 1, flagAny = 0, flagZero = 1;
    float real = 0.0f, angle = 0.0f;
    // The order must match the columns of numbers.txt, since each call takes the next token.
    ASSERT_TRUE(reader.Int(word) && reader.Int(hex) && reader.Int(narrow) && reader.Int(wide) &&
                reader.Int(trailing) && reader.Int(negative) && reader.Int(huge) && reader.Real(real) &&
                reader.Degrees(angle) && reader.FlagOne(flagOne) && reader.FlagNonZero(flagAny) &&
                reader.FlagNonZero(flagZero));
    // Text without leading digits gives 0, and "0x10" stops at the x and gives 0 too. "12abc"
    // below keeps its 12.
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(hex, 0u);
    // The same text 300 fits the 32-bit column but leaves 300 - 256 = 44 in the 8-bit one.
    EXPECT_EQ(narrow, 44);
    EXPECT_EQ(wide, 300u);
    EXPECT_EQ(trailing, 12u);
    EXPECT_EQ(negative, 0xFFFFFFFFu);
    // 4294967296 is one more than 32 bits hold; it is held at the maximum and does not wrap to 0.
    EXPECT_EQ(huge, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(real, 150.0f);
    EXPECT_FLOAT_EQ(angle, 1.5707964f);
    // Both flags read a 2: FlagOne accepts only 1 and gives 0, FlagNonZero gives 1.
    EXPECT_EQ(flagOne, 0);
    EXPECT_EQ(flagAny, 1);
    EXPECT_EQ(flagZero, 0);
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(TableReaderTest, ThreePathSpellingsOpenOneFile)
{
    Write("genpattern.txt", "42");
    // The fixture creates only "Script/Resource", so the other two spellings depend on the path
    // look-up, not on the disk, where case matters.
    for (const char* path : {"./Script/Resource/genpattern.txt", "./Script/resource/genpattern.txt",
                             "./script/resource/genpattern.txt"})
    {
        cTableReader reader(path);
        ASSERT_TRUE(reader.Open()) << path;
        uint32_t value = 0;
        EXPECT_TRUE(reader.Int(value));
        EXPECT_EQ(value, 42u) << path;
    }
}

TEST_F(TableReaderTest, FailuresNameTheFileAndLine)
{
    Write("short.txt", "1 2\n3");
    cTableReader reader("./Script/Resource/short.txt");
    ASSERT_TRUE(reader.Open());
    uint32_t a = 0, b = 0;
    EXPECT_TRUE(reader.Int(a) && reader.Int(b) && reader.Int(a));
    EXPECT_FALSE(reader.Int(b));
    EXPECT_EQ(reader.GetError(), "./Script/Resource/short.txt:2: record cut short by the end of the file");

    // Line ends of LF files and comments behind a row move the counter past the row; the failure still names
    // the line of the token last taken.
    Write("lines.txt", "1\n2// note\n\n3\n");
    cTableReader lines("./Script/Resource/lines.txt");
    ASSERT_TRUE(lines.Open());
    ASSERT_TRUE(lines.Int(a) && lines.Int(b));
    // Fail formats the message and returns false, so a loader can report and leave in one
    // statement.
    EXPECT_FALSE(lines.Fail("value %u refused", b));
    EXPECT_EQ(lines.GetError(), "./Script/Resource/lines.txt:2: value 2 refused");
    ASSERT_TRUE(lines.Int(a));
    EXPECT_FALSE(lines.Int(b));
    EXPECT_EQ(lines.GetError(), "./Script/Resource/lines.txt:4: record cut short by the end of the file");

    cTableReader missing("./Script/Resource/none.txt");
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.GetError(), "./Script/Resource/none.txt: cannot be opened");
}
} // namespace

/*
 * Feeds short texts to cLexer and compares the token types, texts and line numbers it hands out,
 * then reads typed values through a cParser built on such a lexer. Most tests draw tokens with
 * GetToken until TOKEN_END; keywords count there but not in Scan or in the parser. Expected types
 * are written as bare numbers, so changing the token numbering means changing these tables.
 */
#include "common/Lexer.h"
#include "common/Parser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Tokens = std::vector<std::pair<std::int32_t, std::string>>;

// The end token is kept as the last entry because its text can hold a word the buffer cut off. The
// limit of 100 tokens turns a lexer that never reaches the end into a failed comparison instead of
// a hang.
Tokens ScanAll(cLexer& lexer)
{
    Tokens tokens;
    LexerToken token;
    for (int guard = 0; guard < 100; ++guard)
    {
        lexer.GetToken(token);
        tokens.emplace_back(token.type, token.text);
        if (token.type == TOKEN_END)
            break;
    }
    return tokens;
}

TEST(Lexer, ScansTokensAsTheTableSays)
{
    struct Case
    {
        std::string text;
        Tokens tokens;
    };
    // A minus joins a number across other characters ("- 12" is -12, "-x5" is -5), while "--" and
    // "//" drop the rest of the line. A string opened by ' runs on to the next ", so the ' inside
    // a'b stays. A word that touches the end of the buffer comes back as the end token with its
    // text, as "tail" does, and a zero byte ends the scan like the end of the buffer.
    const Case cases[] = {
        {"- 12\n", {{1, "-12"}, {0, ""}}},
        {"-12 -x5 --5\n7\n", {{1, "-12"}, {1, "-5"}, {1, "7"}, {0, ""}}},
        {"1. 1.5x .5\n", {{2, "1."}, {2, "1.5"}, {3, "x"}, {15, "."}, {1, "5"}, {0, ""}}},
        {"'a'b\" \"s\n t\"", {{4, "a'b"}, {4, "s\n t"}, {0, ""}}},
        {"a // c\nb --x\n", {{3, "a"}, {3, "b"}, {0, ""}}},
        {"x -- last line", {{3, "x"}, {0, "-"}}},
        {"a/b ", {{3, "a"}, {0, "/b"}}},
        {"\x80z\n", {{-1, "\x80"}, {3, "z"}, {0, ""}}},
        {"_a#1 \\` tail", {{3, "_a#1"}, {0, "tail"}}},
        {"\"open", {{0, "open"}}},
        {std::string("ab\0cd", 5), {{0, "ab"}}},
        {"!$%&()*+,.:;<=>?@[]^{|}~",
         {{5, "!"},  {7, "$"},  {8, "%"},  {9, "&"},  {10, "("}, {11, ")"}, {12, "*"}, {13, "+"}, {14, ","},
          {15, "."}, {17, ":"}, {18, ";"}, {19, "<"}, {20, "="}, {21, ">"}, {22, "?"}, {23, "@"}, {24, "["},
          {25, "]"}, {26, "^"}, {27, "{"}, {28, "|"}, {29, "}"}, {30, "~"}, {0, ""}}},
        {"", {{0, ""}}},
    };
    for (const Case& c : cases)
    {
        cLexer lexer(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        EXPECT_EQ(ScanAll(lexer), c.tokens) << c.text;
    }
}

TEST(Lexer, LongTokenKeepsIts511FirstBytes)
{
    // Of the 600 letters 511 are kept and the other 89 are swallowed, so the next token is 9 and
    // not a second word.
    const std::string text = std::string(600, 'w') + " 9\n";
    cLexer lexer(text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_EQ(ScanAll(lexer), (Tokens{{3, std::string(511, 'w')}, {1, "9"}, {0, ""}}));
}

TEST(Lexer, KeywordsReplaceIdentifiersOnlyInGetToken)
{
    const std::string text = "jobinfo jobtree JobInfo tree\n";
    cLexer lexer(text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_TRUE(lexer.AddKeyword("jobinfo", 100));
    EXPECT_TRUE(lexer.AddKeyword("jobtree", 101));
    EXPECT_TRUE(lexer.AddKeyword("tree", 101));
    // A word can be added once; the refused call leaves its first code, 100, in force. Two
    // different words may share a code, as 101 shows.
    EXPECT_FALSE(lexer.AddKeyword("jobinfo", 102));
    // "JobInfo" stays a plain identifier because keywords are matched with their case.
    EXPECT_EQ(ScanAll(lexer), (Tokens{{100, "jobinfo"}, {101, "jobtree"}, {3, "JobInfo"}, {101, "tree"}, {0, ""}}));

    lexer.SetBuffer(text.data(), static_cast<std::uint32_t>(text.size()));
    LexerToken token;
    // Scan gives the bare type even for a known keyword; LookupKeyword then maps the same token to
    // its code.
    EXPECT_EQ(lexer.Scan(token), TOKEN_IDENTIFIER);
    EXPECT_EQ(lexer.LookupKeyword(token), 100);
}

TEST(Lexer, CountsLinesAndStepsBackOverLineEnds)
{
    const std::string text = "a\nb\n\n\"x\ny\" -- c\n  c\n";
    cLexer lexer(text.data(), static_cast<std::uint32_t>(text.size()));
    LexerToken token;
    const std::pair<std::string, std::int32_t> expected[] = {{"a", 1}, {"b", 2}, {"x\ny", 5}, {"c", 6}, {"", 7}};
    for (const auto& [text, line] : expected)
    {
        lexer.GetToken(token);
        EXPECT_EQ(token.text, text);
        EXPECT_EQ(token.line, line) << text;
    }
}

TEST(Lexer, SkipWhitespaceReportsTheEnd)
{
    const std::string text = " \r\n\t x \n\n";
    cLexer lexer(text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_FALSE(lexer.SkipWhitespace());
    LexerToken token;
    EXPECT_EQ(lexer.GetToken(token), TOKEN_IDENTIFIER);
    EXPECT_EQ(token.line, 2);
    EXPECT_TRUE(lexer.SkipWhitespace());
    EXPECT_EQ(lexer.GetToken(token), TOKEN_END);
    EXPECT_EQ(token.line, 4);

    const std::string comment = "// only a comment\n";
    lexer.SetBuffer(comment.data(), static_cast<std::uint32_t>(comment.size()));
    // A comment is not whitespace, so the skip stops before it and says false although the next
    // token is the end.
    EXPECT_FALSE(lexer.SkipWhitespace());
    EXPECT_EQ(lexer.GetToken(token), TOKEN_END);
}

TEST(Lexer, ScansALoadedFile)
{
    const auto path = std::filesystem::temp_directory_path() / ("nyra_lexer_" + std::to_string(::getpid()));
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before Open reads it.
    std::ofstream(path, std::ios::binary) << "summon { 3 }";
    cMemFileToRead file;
    ASSERT_TRUE(file.Open(path.c_str()));
    std::filesystem::remove(path);
    cLexer lexer(nullptr, 0);
    // A null buffer of length zero is allowed and yields the end token at once.
    EXPECT_EQ(ScanAll(lexer), (Tokens{{0, ""}}));
    lexer.SetFile(file);
    EXPECT_EQ(ScanAll(lexer), (Tokens{{3, "summon"}, {27, "{"}, {1, "3"}, {29, "}"}, {0, ""}}));
}

TEST(Parser, ReadsTypedValuesWithoutKeywordLookup)
{
    const std::string text = "12 -3 1.5 abc 7 2.25 \"str\" jobinfo } x\n";
    cLexer lexer(text.data(), static_cast<std::uint32_t>(text.size()));
    lexer.AddKeyword("jobinfo", 100);
    cParser parser(lexer, "jobs.txt");
    EXPECT_EQ(parser.GetName(), "jobs.txt");
    EXPECT_EQ(parser.ReadInt(), 12);
    EXPECT_EQ(parser.ReadInt(), -3);
    // The wrong token is used up all the same: 1.5 is gone after this call, so the next read meets
    // abc and gives 0 as well.
    EXPECT_EQ(parser.ReadInt(), 0); // a real is no integer
    EXPECT_EQ(parser.ReadFloat(), 0.0f);
    // A whole number is accepted where a float is asked for, but not the other way round.
    EXPECT_EQ(parser.ReadFloat(), 7.0f);
    EXPECT_EQ(parser.ReadFloat(), 2.25f);
    EXPECT_EQ(parser.ReadString(), "str");
    std::string word;
    EXPECT_TRUE(parser.ReadString(word));
    EXPECT_EQ(word, "jobinfo");
    // The word was a registered keyword, yet the parser reports an identifier.
    EXPECT_EQ(parser.GetToken().type, TOKEN_IDENTIFIER);
    EXPECT_TRUE(parser.Expect("}"));
    // Expect consumes x even though it does not match, which is why the read after it finds the
    // end and returns an empty string.
    EXPECT_FALSE(parser.Expect("y"));
    EXPECT_EQ(parser.ReadString(), "");
}
} // namespace

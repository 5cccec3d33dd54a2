/*
 * Turns the lexer's tokens into numbers or checks them against expected text. Every read here
 * overwrites the one stored token, and Fail takes its line number from it. A failure is reported
 * through the keyword reader, whose result goes back to the caller.
 */
#include "GameSrv/data/QuestParser.h"

#include <cstdio>

#include "common/NumberParse.h"

bool cQuestParser::Next(LexerToken& token, const char* where)
{
    const int32_t type = mLexer.GetToken(mToken);
    token = mToken;
    if (type == TOKEN_END)
        return Fail("the file ends inside %s", where);
    return true;
}

bool cQuestParser::Int(int64_t& out)
{
    if (mLexer.Scan(mToken) == TOKEN_END)
        return Fail("the file ends where a number belongs");
    out = mToken.type == TOKEN_INTEGER ? StrToLong(mToken.text.c_str(), nullptr, 10) : 0;
    return true;
}

bool cQuestParser::Number(double& out)
{
    const int32_t type = mLexer.Scan(mToken);
    if (type == TOKEN_END)
        return Fail("the file ends where a number belongs");
    out = type == TOKEN_INTEGER || type == TOKEN_REAL ? StrToDouble(mToken.text.c_str(), nullptr) : 0.0;
    return true;
}

bool cQuestParser::Expect(const char* text)
{
    if (mLexer.Scan(mToken) == TOKEN_END)
        return Fail("the file ends where \"%s\" belongs", text);
    // A quoted string never matches, even when its text equals the expected punctuation.
    if (mToken.type == TOKEN_STRING || mToken.text != text)
        return Fail("\"%s\" expected, \"%s\" found", text, mToken.text.c_str());
    return true;
}

bool cQuestParser::Fail(const char* format, ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    // The finished text goes through "%s" because it may quote percent signs from the file.
    return mReader.Fail(mToken.line, "%s", reason);
}

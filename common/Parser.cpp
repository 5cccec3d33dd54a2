/*
 * Each read scans one token into mToken, where GetToken still shows it, and converts its text.
 */
#include "common/Parser.h"

#include "common/NumberParse.h"

cParser::cParser(cLexer& lexer, const char* name) : mLexer(lexer), mName(name ? name : "")
{
}

int cParser::ReadInt()
{
    // A token of another type is consumed as well, and its 0 looks the same as a 0 that was read.
    if (mLexer.Scan(mToken) != TOKEN_INTEGER)
        return 0;
    return StrToLong(mToken.text.c_str(), nullptr, 10);
}

float cParser::ReadFloat()
{
    const std::int32_t type = mLexer.Scan(mToken);
    if (type != TOKEN_INTEGER && type != TOKEN_REAL)
        return 0.0f;
    return static_cast<float>(StrToDouble(mToken.text.c_str(), nullptr));
}

std::string cParser::ReadString()
{
    mLexer.Scan(mToken);
    return mToken.text;
}

bool cParser::ReadString(std::string& out)
{
    mLexer.Scan(mToken);
    out = mToken.text;
    return true;
}

bool cParser::Expect(const char* text)
{
    mLexer.Scan(mToken);
    return mToken.text == text;
}

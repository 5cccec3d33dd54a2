/*
 * Loads a keyword table into memory and walks its top level with a lexer, handing each keyword
 * token to a callback that reads the rest of that block. Failures found here go through Fail,
 * whose text GetError returns.
 */
#include "GameSrv/data/KeywordReader.h"

#include "GameSrv/data/TableReader.h"

cKeywordReader::cKeywordReader(const char* path) : mPath(path)
{
}

bool cKeywordReader::Open()
{
    if (!mFile.Open(mPath.c_str(), 1))
    {
        mError = mPath + ": cannot be opened";
        return false;
    }
    return true;
}

const char* cKeywordReader::GetText() const
{
    // An empty string stands in for a missing buffer, matching the size 0 that GetSize then
    // reports.
    const char* text = mFile.GetBuffer();
    return text ? text : "";
}

uint32_t cKeywordReader::GetSize()
{
    return mFile.GetBuffer() ? mFile.GetSize() : 0;
}

bool cKeywordReader::ReadBlocks(cLexer& lexer, const std::function<bool(const LexerToken& keyword)>& readBlock)
{
    LexerToken token;
    while (!lexer.SkipWhitespace())
    {
        const int32_t type = lexer.GetToken(token);
        if (type == TOKEN_END)
            return true;
        if (type == TOKEN_ERROR)
            return Fail(token.line, "unreadable character \"%s\"", token.text.c_str());
        if (type < TOKEN_FIRST_KEYWORD)
            return Fail(token.line, "unexpected \"%s\" at the top level", token.text.c_str());
        // Nothing is recorded here, so a callback that wants a reason reported must call Fail
        // itself.
        if (!readBlock(token))
            return false;
    }
    return true;
}

bool cKeywordReader::Fail(int32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    mError = FormatLineFailure(mPath, line, format, args);
    va_end(args);
    return false;
}

#pragma once
// The token reader of one quest file: keyword tokens, numbers and expected punctuation, each failure kept as
// "path:line: reason" by the file's keyword reader.
#include <cstdarg>
#include <cstdint>

#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/QuestLexer.h"

class cQuestParser
{
public:
    cQuestParser(cKeywordReader& reader, cQuestLexer& lexer) : mReader(reader), mLexer(lexer) {}

    // The next token with keywords looked up; the end of the text fails with "where" named.
    bool Next(LexerToken& token, const char* where);
    // The next token as a base-10 integer (a word reads as 0); the end of the text fails.
    bool Int(int64_t& out);
    template <class T>
    bool Int(T& out)
    {
        int64_t value = 0;
        if (!Int(value))
            return false;
        out = static_cast<T>(value);
        return true;
    }
    // An integer or real number; the end of the text fails.
    bool Number(double& out);
    // The next token must be exactly the text.
    bool Expect(const char* text);
    // The next token with keywords looked up, or the end of the text (type TOKEN_END).
    int32_t Peek(LexerToken& token) { return mLexer.GetToken(token); }

    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    cKeywordReader& GetReader() { return mReader; }

private:
    cKeywordReader& mReader;
    cQuestLexer& mLexer;
    LexerToken mToken;
};

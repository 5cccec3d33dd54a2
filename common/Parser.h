#pragma once
// Typed reads for block readers that know what comes next. Every read scans one token without keyword lookup, so
// a keyword inside a block is an ordinary word.
#include <string>

#include "common/Lexer.h"

class cParser
{
public:
    // The lexer is not owned; the name is kept for the caller's messages.
    cParser(cLexer& lexer, const char* name);

    // The value in base 10 of an integer token, else 0.
    int ReadInt();
    // The value of an integer or real token, else 0.0.
    float ReadFloat();
    // The token's text whatever its type.
    std::string ReadString();
    bool ReadString(std::string& out);
    // True when the next token's text is exactly this text.
    bool Expect(const char* text);

    const LexerToken& GetToken() const { return mToken; }
    const std::string& GetName() const { return mName; }

private:
    cLexer& mLexer;
    std::string mName;
    LexerToken mToken;
};

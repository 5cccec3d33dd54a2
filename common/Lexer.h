#pragma once
// Table-driven scanner of the keyword-block text tables. A table's lexer derives from cLexer and registers its
// keywords (ids from 100) in its constructor. The scanner never fails: bytes it does not know become error
// tokens and the caller decides; the end of the text (or a NUL byte) is token 0.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "common/MemFileToRead.h"

enum eLexerToken : std::int32_t
{
    TOKEN_ERROR = -1,
    TOKEN_END = 0,
    TOKEN_INTEGER = 1,
    TOKEN_REAL = 2,
    TOKEN_IDENTIFIER = 3,
    TOKEN_STRING = 4,
    // 5 to 30: the single punctuation characters, see the character table.
    TOKEN_FIRST_KEYWORD = 100,
};

struct LexerToken
{
    static constexpr std::size_t kMaxText = 511;

    std::string text;      // at most kMaxText bytes
    std::int32_t type = 0; // eLexerToken, a punctuation type or a keyword id
    std::int32_t line = 0; // the line counter once the token was read
};

class cLexer
{
public:
    cLexer(const char* text, std::uint32_t size);
    virtual ~cLexer();
    cLexer(const cLexer&) = delete;
    cLexer& operator=(const cLexer&) = delete;

    // Restart on another text, at line 1.
    virtual void SetBuffer(const char* text, std::uint32_t size);
    virtual void SetFile(cMemFileToRead& file);
    // Scan, with an identifier turned into its keyword id when it is one.
    virtual std::int32_t GetToken(LexerToken& token);
    virtual std::int32_t Scan(LexerToken& token);
    virtual std::int32_t LookupKeyword(LexerToken& token);
    // Skips blanks and line ends (not comments); true when the end of the text is reached.
    virtual bool SkipWhitespace();

    // False when the text is registered already.
    bool AddKeyword(const char* text, std::int32_t id);

protected:
    void Unread();

private:
    bool AtTextEnd() const { return mPosition >= mSize || mText[mPosition] == 0; }

    const char* mText;
    std::uint32_t mSize;
    std::uint32_t mPosition = 0;
    std::int32_t mLine = 1;
    std::unordered_map<std::string, std::int32_t> mKeywords;
};

/*
 * Splits a text into numbers, identifiers, strings and punctuation with a state machine whose
 * first step comes from a character table. SetBuffer or SetFile points the lexer at memory it does
 * not own and rewinds it; GetToken then calls Scan for the next token and swaps an identifier's
 * type for its keyword id when one is registered. Scan, SkipWhitespace and Unread share the
 * position and the line counter, and Unread gives back the one character read to find a token's
 * end. Keywords survive a change of text.
 */
#include "common/Lexer.h"

#include <array>

namespace
{
enum class eState
{
    // Must stay 0: the table uses 0 for skipped characters, so no entry can name Start as its
    // target.
    Start,
    Number,
    Fraction,
    Identifier,
    String,
    Minus,
    Slash,
    Comment,
};

// One entry per 7-bit character: a punctuation token type (> 0), the state it starts (< 0, the negated state
// index) or 0 for a character that is skipped.
constexpr std::int8_t StateEntry(eState state)
{
    // Identifier, index 3, is stored as -3, and Scan negates it again to get the state.
    return static_cast<std::int8_t>(-static_cast<int>(state));
}

constexpr std::array<std::int8_t, 128> MakeTable()
{
    // Starts as all zeros, so what is not set below, such as blanks, control characters and the
    // backslash, is skipped between tokens.
    std::array<std::int8_t, 128> table{};
    // Types 5..30 in character order; a gap marks a type the table leaves unused ('"' 6, '/' 16).
    const std::pair<char, std::int8_t> tokens[] = {
        {'!', 5},  {'$', 7},  {'%', 8},  {'&', 9},  {'(', 10}, {')', 11}, {'*', 12}, {'+', 13}, {',', 14},
        {'.', 15}, {':', 17}, {';', 18}, {'<', 19}, {'=', 20}, {'>', 21}, {'?', 22}, {'@', 23}, {'[', 24},
        {']', 25}, {'^', 26}, {'{', 27}, {'|', 28}, {'}', 29}, {'~', 30},
    };
    for (const auto& [c, type] : tokens)
        table[static_cast<std::size_t>(c)] = type;
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = StateEntry(eState::Number);
    for (char c = 'A'; c <= 'Z'; ++c)
        table[static_cast<std::size_t>(c)] = StateEntry(eState::Identifier);
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<std::size_t>(c)] = StateEntry(eState::Identifier);
    table['_'] = StateEntry(eState::Identifier);
    table['#'] = StateEntry(eState::Identifier);
    table['"'] = StateEntry(eState::String);
    table['\''] = StateEntry(eState::String);
    table['-'] = StateEntry(eState::Minus);
    table['/'] = StateEntry(eState::Slash);
    return table;
}

constexpr std::array<std::int8_t, 128> kCharTable = MakeTable();

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsIdentifierChar(unsigned char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '#';
}
} // namespace

cLexer::cLexer(const char* text, std::uint32_t size) : mKeywords(50)
{
    // A virtual call in a constructor runs cLexer's own SetBuffer, not a derived class's override.
    // It gives mText and mSize their first values.
    SetBuffer(text, size);
}

cLexer::~cLexer() = default;

void cLexer::SetBuffer(const char* text, std::uint32_t size)
{
    // The text is not copied, so it must outlive the scanning. A null text gets size 0, which
    // makes AtTextEnd true before it reads a character.
    mText = text;
    mSize = text ? size : 0;
    mPosition = 0;
    mLine = 1;
}

void cLexer::SetFile(cMemFileToRead& file)
{
    // The lexer points into the file's own memory: closing or reopening the file while tokens are
    // still being read leaves mText dangling.
    SetBuffer(file.GetBuffer(), file.GetSize());
}

std::int32_t cLexer::GetToken(LexerToken& token)
{
    // Only identifiers are looked up, so a quoted string spelled like a keyword stays
    // TOKEN_STRING.
    if (Scan(token) == TOKEN_IDENTIFIER)
        token.type = LookupKeyword(token);
    return token.type;
}

std::int32_t cLexer::LookupKeyword(LexerToken& token)
{
    const auto found = mKeywords.find(token.text);
    return found == mKeywords.end() ? TOKEN_IDENTIFIER : found->second;
}

bool cLexer::AddKeyword(const char* text, std::int32_t id)
{
    // emplace leaves an existing entry alone, so a duplicate keeps its first id.
    return mKeywords.emplace(text, id).second;
}

void cLexer::Unread()
{
    if (mPosition == 0)
        return;
    if (mText[--mPosition] == '\n')
        --mLine;
}

bool cLexer::SkipWhitespace()
{
    while (!AtTextEnd())
    {
        const char c = mText[mPosition];
        if (c != '\r' && c != ' ' && c != '\t' && c != '\n')
            return false;
        if (c == '\n')
            ++mLine;
        ++mPosition;
    }
    return true;
}

std::int32_t cLexer::Scan(LexerToken& token)
{
    std::string& text = token.text;
    text.clear();
    std::int32_t type = TOKEN_END;
    eState state = eState::Start;
    // Past 511 bytes the rest is dropped but still consumed, so an overlong token is cut short,
    // not split in two.
    const auto keep = [&text](unsigned char c) {
        if (text.size() < LexerToken::kMaxText)
            text.push_back(static_cast<char>(c));
    };
    const auto finish = [&]() {
        token.type = type;
        token.line = mLine;
        return type;
    };

    while (!AtTextEnd())
    {
        const unsigned char c = static_cast<unsigned char>(mText[mPosition++]);
        if (c == '\n')
            ++mLine;
        switch (state)
        {
        case eState::Start:
        {
            text.clear();
            // The table has 128 entries, so this test must come before the lookup. Each such byte
            // is a token of its own: a two-byte UTF-8 character gives two error tokens.
            if (c >= 128)
            {
                type = TOKEN_ERROR;
                keep(c);
                return finish();
            }
            const std::int8_t entry = kCharTable[c];
            if (entry > 0)
            {
                type = entry;
                keep(c);
                return finish();
            }
            if (entry < 0)
            {
                state = static_cast<eState>(-entry);
                if (state != eState::String)
                    keep(c);
            }
            break;
        }
        case eState::Number:
            if (IsDigit(c))
            {
                keep(c);
                if (type == TOKEN_END)
                    type = TOKEN_INTEGER;
            }
            else if (c == '.')
            {
                keep(c);
                type = TOKEN_REAL;
                // Fraction takes digits only, so "1.2.3" yields the real "1.2" and leaves ".3" for
                // the next scans.
                state = eState::Fraction;
            }
            else
            {
                Unread();
                type = TOKEN_INTEGER;
                return finish();
            }
            break;
        case eState::Fraction:
            if (IsDigit(c))
                keep(c);
            else
            {
                Unread();
                return finish();
            }
            break;
        case eState::Identifier:
            if (IsIdentifierChar(c))
                keep(c);
            else
            {
                Unread();
                type = TOKEN_IDENTIFIER;
                return finish();
            }
            break;
        case eState::String:
            if (c == '"')
            {
                type = TOKEN_STRING;
                return finish();
            }
            keep(c);
            break;
        case eState::Minus:
            if (IsDigit(c))
            {
                keep(c);
                state = eState::Number;
            }
            else if (c == '-')
                state = eState::Comment;
            break;
        case eState::Slash:
            if (c == '/')
                state = eState::Comment;
            else
            {
                keep(c);
                return finish();
            }
            break;
        case eState::Comment:
            if (c == '\n')
            {
                text.clear(); // the scan starts over behind the comment
                state = eState::Start;
            }
            break;
        }
    }
    return finish();
}

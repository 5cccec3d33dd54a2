// Fuzz target: the keyword-block scanner and the typed reads on top of it, on any bytes. Every token takes at
// least one byte, so a scan that hands out more tokens than the text has bytes is stuck.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/Lexer.h"
#include "common/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const auto length = static_cast<std::uint32_t>(size);
    cLexer lexer(text, length);
    lexer.AddKeyword("MONSTER", TOKEN_FIRST_KEYWORD);
    lexer.AddKeyword("END", TOKEN_FIRST_KEYWORD + 1);
    LexerToken token;
    std::size_t tokens = 0;
    while (lexer.GetToken(token) != TOKEN_END)
    {
        if (++tokens > size || token.text.size() > LexerToken::kMaxText)
            std::abort();
    }

    lexer.SetBuffer(text, length);
    cParser parser(lexer, "fuzz");
    for (std::size_t reads = 0; !lexer.SkipWhitespace(); ++reads)
    {
        if (reads > size)
            std::abort();
        parser.ReadInt();
        parser.ReadFloat();
        parser.Expect("{");
        parser.ReadString();
    }
    return 0;
}

#pragma once
// The opening brace of a block in a keyword table.
#include "GameSrv/data/KeywordReader.h"
#include "common/Parser.h"

// True when the next token is "{"; otherwise the reader keeps the failure and the answer is false.
inline bool ExpectBrace(cKeywordReader& reader, cParser& parser)
{
    if (parser.Expect("{"))
        return true;
    return reader.Fail(parser.GetToken().line, "\"{\" expected, \"%s\" found", parser.GetToken().text.c_str());
}

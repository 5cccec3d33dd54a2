// The job tree file of cStatusTable: "jobinfo" blocks (read and dropped) and "jobtree" blocks whose rows list
// one line of descent, root first.
#include <vector>

#include "GameSrv/data/GameFileLexer.h"
#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/StatusTable.h"
#include "common/NumberParse.h"
#include "common/Parser.h"

namespace
{
// No job line is deeper than this; a longer row length is a broken file, not a tree.
constexpr int kMaxJobTreeRow = 64;

bool ReadJobInfo(cKeywordReader& reader, cLexer& lexer, cParser& parser)
{
    if (!parser.Expect("{"))
        return reader.Fail(parser.GetToken().line, "\"{\" expected after jobinfo");
    LexerToken token;
    for (;;)
    {
        const int32_t type = lexer.GetToken(token);
        if (type == TOKEN_END || token.text == "}")
            return true;
        if (type != TOKEN_INTEGER)
            return reader.Fail(token.line, "unexpected \"%s\" in jobinfo", token.text.c_str());
        for (int i = 0; i < 3; ++i)
            parser.ReadInt();
    }
}
} // namespace

bool cStatusTable::LoadJobTree(const char* path)
{
    cKeywordReader reader(path);
    if (!reader.Open())
        return Fail(reader);
    cGameFileLexer lexer(reader.GetText(), reader.GetSize());
    cParser parser(lexer, path);

    auto readJobTree = [&]() -> bool {
        const int32_t rowLength = parser.ReadInt();
        const int32_t headLine = parser.GetToken().line;
        if (rowLength < 1 || rowLength > kMaxJobTreeRow)
            return reader.Fail(headLine, "jobtree row length %d outside 1 to %d", rowLength, kMaxJobTreeRow);
        if (!parser.Expect("{"))
            return reader.Fail(parser.GetToken().line, "\"{\" expected after jobtree");
        LexerToken token;
        std::vector<uint32_t> row(static_cast<size_t>(rowLength));
        for (;;)
        {
            const int32_t type = lexer.GetToken(token);
            if (type == TOKEN_END || token.text == "}")
                return true;
            if (type != TOKEN_INTEGER)
                return reader.Fail(token.line, "unexpected \"%s\" in jobtree", token.text.c_str());
            row[0] = static_cast<uint32_t>(StrToLong(token.text.c_str(), nullptr, 10));
            for (size_t i = 1; i < row.size(); ++i)
                row[i] = static_cast<uint32_t>(parser.ReadInt());
            // Every job of the row but the root gets the jobs before it; a job listed by an earlier row keeps
            // that row's list.
            for (size_t p = row.size() - 1; p >= 1; --p)
                mJobTree.try_emplace(row[p], row.begin(), row.begin() + static_cast<std::ptrdiff_t>(p));
        }
    };

    const bool loaded = reader.ReadBlocks(lexer, [&](const LexerToken& keyword) -> bool {
        return keyword.type == GAMEFILE_JOBINFO ? ReadJobInfo(reader, lexer, parser) : readJobTree();
    });
    return loaded || Fail(reader);
}

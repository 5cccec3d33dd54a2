// The skill trees shown to players (Path_SkillTree.txt): "skillTree" id { imageFile name  skillpos a b c ... }.
#include "GameSrv/data/KeywordReader.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/data/SkillTreeLexer.h"
#include "common/Parser.h"

bool cSkillScript::LoadSkillTree(const char* path)
{
    cKeywordReader reader(path);
    if (!reader.Open())
        return Fail(reader);
    // The lexer works on the reader's text and the parser draws from this same lexer. Direct
    // GetToken calls and parser reads therefore advance one shared position, and their order must
    // follow the file.
    cSkillTreeLexer lexer(reader.GetText(), reader.GetSize());
    cParser parser(lexer, path);

    auto readTree = [&]() -> bool {
        const uint32_t treeIdx = static_cast<uint32_t>(parser.ReadInt());
        if (!parser.Expect("{"))
            return reader.Fail(parser.GetToken().line, "\"{\" expected after skillTree %u", treeIdx);
        sSkillTree tree;
        LexerToken token;
        for (;;)
        {
            const int32_t type = lexer.GetToken(token);
            // A quoted "}" is a string token and does not close the block, whereas the end of the
            // text does.
            if (type == TOKEN_END || (type != TOKEN_STRING && token.text == "}"))
                break;
            if (type == SKILLTREE_IMAGEFILE)
                tree.mImageFile = parser.ReadString();
            else if (type == SKILLTREE_SKILLPOS)
            {
                // Tested before the three numbers are read, so a tree may hold exactly
                // kMaxTreePositions entries and the next skillpos fails.
                if (tree.mPositions.size() >= kMaxTreePositions)
                    return reader.Fail(token.line, "skill tree %u: more than %u positions", treeIdx,
                                       kMaxTreePositions);
                std::array<uint32_t, 3> position{};
                // Signed numbers are cast to unsigned, so -1 in the file would be stored as
                // 4294967295.
                for (uint32_t& value : position)
                    value = static_cast<uint32_t>(parser.ReadInt());
                tree.mPositions.push_back(position);
            }
            else
                return reader.Fail(token.line, "skill tree %u: unexpected \"%s\"", treeIdx, token.text.c_str());
        }
        // The loop left the closing token in token, so a repeated tree is reported at the line
        // where its block ends.
        if (!mSkillTrees.emplace(treeIdx, std::move(tree)).second)
            return reader.Fail(token.line, "skill tree %u repeated", treeIdx);
        return true;
    };

    const bool loaded = reader.ReadBlocks(lexer, [&](const LexerToken& keyword) -> bool {
        if (keyword.type != SKILLTREE_SKILLTREE)
            return reader.Fail(keyword.line, "unexpected \"%s\" at the top level", keyword.text.c_str());
        return readTree();
    });
    return loaded || Fail(reader);
}

/*
 * Gives the words GuildskillTree and skillpos token numbers of their own, so that cGuildScript can
 * pick out the skillpos entries.
 */
#pragma once
// Lexer of the guild skill tree file.
#include "common/Lexer.h"

enum eGuildSkillTreeKeyword : int32_t
{
    GUILDTREE_GUILDSKILLTREE = 100,
    GUILDTREE_SKILLPOS = 101,
};

class cGuildSkillTreeLexer : public cLexer
{
public:
    cGuildSkillTreeLexer(const char* text, uint32_t size) : cLexer(text, size)
    {
        AddKeyword("GuildskillTree", GUILDTREE_GUILDSKILLTREE);
        AddKeyword("skillpos", GUILDTREE_SKILLPOS);
    }
};

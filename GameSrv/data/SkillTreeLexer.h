/*
 * Extends the common lexer with the skill tree's keywords, giving each a token code, so that the
 * tree loader can branch on numbers rather than compare words.
 */
#pragma once
// Lexer of the skill tree file.
#include "common/Lexer.h"

enum eSkillTreeKeyword : int32_t
{
    SKILLTREE_SKILLTREE = 100,
    SKILLTREE_IMAGEFILE = 101,
    SKILLTREE_JOBIDX = 102,
    SKILLTREE_SKILLPOS = 103,
};

class cSkillTreeLexer : public cLexer
{
public:
    cSkillTreeLexer(const char* text, uint32_t size) : cLexer(text, size)
    {
        AddKeyword("skillTree", SKILLTREE_SKILLTREE);
        AddKeyword("imageFile", SKILLTREE_IMAGEFILE);
        AddKeyword("jobIdx", SKILLTREE_JOBIDX);
        AddKeyword("skillpos", SKILLTREE_SKILLPOS);
    }
};

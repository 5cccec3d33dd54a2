/*
 * Adds two section keywords with their ids to the base lexer during construction, before a caller
 * can read a token.
 */
#pragma once
// Lexer of the player job tree file.
#include "common/Lexer.h"

enum eGameFileKeyword : int32_t
{
    GAMEFILE_JOBINFO = 100,
    GAMEFILE_JOBTREE = 101,
};

class cGameFileLexer : public cLexer
{
public:
    cGameFileLexer(const char* text, uint32_t size) : cLexer(text, size)
    {
        AddKeyword("jobinfo", GAMEFILE_JOBINFO);
        AddKeyword("jobtree", GAMEFILE_JOBTREE);
    }
};

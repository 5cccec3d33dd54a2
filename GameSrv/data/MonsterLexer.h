#pragma once
// Lexer of the summon list file.
#include "common/Lexer.h"

enum eMonsterKeyword : int32_t
{
    MONSTER_SUMMON = 100,
};

class cMonsterLexer : public cLexer
{
public:
    cMonsterLexer(const char* text, uint32_t size) : cLexer(text, size) { AddKeyword("summon", MONSTER_SUMMON); }
};

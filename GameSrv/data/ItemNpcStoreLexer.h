/*
 * Adds the two words of the NPC store file to the general lexer, so a reader can recognise them by
 * token type.
 */
#pragma once
// Lexer of the NPC store file.
#include "common/Lexer.h"

enum eItemNpcStoreKeyword : int32_t
{
    NPCSTORE_NPC_STORE = 100,
    NPCSTORE_TAB = 101,
};

class cItemNpcStoreLexer : public cLexer
{
public:
    cItemNpcStoreLexer(const char* text, uint32_t size) : cLexer(text, size)
    {
        AddKeyword("npc_store", NPCSTORE_NPC_STORE);
        AddKeyword("tab", NPCSTORE_TAB);
    }
};

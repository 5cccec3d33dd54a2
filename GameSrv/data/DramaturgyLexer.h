/*
 * Gives each word of the drama grammar a number of its own and registers the pairs with the base
 * lexer when it is constructed, so a loader can compare token codes instead of text.
 */
#pragma once
// Lexer of a skill drama file (its sections and effect words); the drama loader reads the grammar.
#include "common/Lexer.h"

// A new word needs an enumerator with a value not yet used here and an AddKeyword line in the
// constructor.
enum eDramaturgyKeyword : int32_t
{
    DRAMA_HEADER = 100,
    DRAMA_CASTING = 101,
    DRAMA_ACTIVITY = 102,
    DRAMA_APPLY = 103,
    DRAMA_TYPE = 104,
    DRAMA_EFFECT = 105,
    DRAMA_SOUND = 106,
    DRAMA_TRAILTEX = 107,
    DRAMA_ANIMATION = 108,
    DRAMA_ACTION = 109,
    DRAMA_ACTIONEX = 110,
    DRAMA_SOUNDPLAY = 111,
    DRAMA_CHANNELING = 112,
    DRAMA_ACTIVE = 113,
    DRAMA_BULLET = 114,
    DRAMA_CRASH = 115,
    DRAMA_DAMAGE = 116,
    DRAMA_TRAIL = 117,
    DRAMA_SHAKE = 118,
    DRAMA_FADEOUT = 119,
};

class cDramaturgyLexer : public cLexer
{
public:
    cDramaturgyLexer(const char* text, uint32_t size) : cLexer(text, size)
    {
        AddKeyword("Header", DRAMA_HEADER);
        AddKeyword("Casting", DRAMA_CASTING);
        AddKeyword("Activity", DRAMA_ACTIVITY);
        AddKeyword("Apply", DRAMA_APPLY);
        AddKeyword("type", DRAMA_TYPE);
        AddKeyword("effect", DRAMA_EFFECT);
        AddKeyword("sound", DRAMA_SOUND);
        AddKeyword("trailtex", DRAMA_TRAILTEX);
        AddKeyword("animation", DRAMA_ANIMATION);
        // Some words begin with another one, as actionEx with action, soundplay with sound and
        // trailtex with trail. Their codes differ, so they must be matched as whole words.
        AddKeyword("action", DRAMA_ACTION);
        AddKeyword("actionEx", DRAMA_ACTIONEX);
        AddKeyword("soundplay", DRAMA_SOUNDPLAY);
        AddKeyword("channeling", DRAMA_CHANNELING);
        AddKeyword("active", DRAMA_ACTIVE);
        AddKeyword("bullet", DRAMA_BULLET);
        AddKeyword("crash", DRAMA_CRASH);
        AddKeyword("damage", DRAMA_DAMAGE);
        AddKeyword("trail", DRAMA_TRAIL);
        AddKeyword("shake", DRAMA_SHAKE);
        AddKeyword("fadeout", DRAMA_FADEOUT);
    }
};

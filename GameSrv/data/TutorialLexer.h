/*
 * Registers the tutorial file's words with the shared lexer, so that a reader can switch on token
 * numbers instead of comparing text.
 */
#pragma once
// Lexer of the tutorial mode file.
#include "common/Lexer.h"

// These share one int32_t with the lexer's own types such as TOKEN_STRING, so the values must not
// collide.
enum eTutorialKeyword : int32_t
{
    TUTORIAL_IMAGES = 100,
    TUTORIAL_MODE = 101,
    TUTORIAL_OBJECT = 102,
    TUTORIAL_IMAGE = 103,
    TUTORIAL_OBJECTIMAGE = 104,
    TUTORIAL_STARTPOSINDEX = 105,
    TUTORIAL_DIETEXTINDEX = 106,
};

class cTutorialLexer : public cLexer
{
public:
    cTutorialLexer(const char* text, uint32_t size) : cLexer(text, size)
    {
        AddKeyword("images", TUTORIAL_IMAGES);
        AddKeyword("mode", TUTORIAL_MODE);
        AddKeyword("object", TUTORIAL_OBJECT);
        AddKeyword("image", TUTORIAL_IMAGE);
        AddKeyword("objectimage", TUTORIAL_OBJECTIMAGE);
        AddKeyword("startposIndex", TUTORIAL_STARTPOSINDEX);
        AddKeyword("dietextIndex", TUTORIAL_DIETEXTINDEX);
    }
};

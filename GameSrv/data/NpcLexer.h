/*
 * Gives the scanner for the NPC function file its vocabulary: a table of words and the token
 * number that each one scans as. The constructor hands the text to the base lexer and then
 * registers every word, so an object is ready to scan as soon as it exists. Code that reads the
 * tokens compares their type with the enumerators and need not look at the spelling.
 */
#pragma once
// Lexer of the NPC function file. The dialogue keywords are registered so that they scan as words of the file;
// the server acts only on the service keywords.
#include "common/Lexer.h"

// Each value here has at least one word registered in the constructor below; a new value needs its
// AddKeyword line too, or no text can produce it.
enum eNpcKeyword : int32_t
{
    NPC_NPC_TELLING = 100,
    NPC_STORE = 101,
    NPC_WAREHOUSE = 102,
    NPC_DISJOINT = 103,
    NPC_GUILD = 104,
    NPC_FORTUNETAROT = 105,
    NPC_DEAL = 106,
    NPC_TAROT = 107,
    NPC_SPREAD = 109,
    NPC_THEME = 110,
    NPC_SKILLPREVIEW = 111,
    NPC_ENHANCERESET = 112,
    NPC_EXCHANGE = 113,
    NPC_EVENTREWARD = 114,
    NPC_GUILDWAREHOUSE = 115,
    NPC_NEWBIEGUILD = 116,
    NPC_TEXT = 117,
    NPC_PAGE = 118,
    NPC_DEFAULT = 119,
    NPC_QUEST = 120,
    NPC_NEW = 121,
    NPC_PLAY = 122,
    NPC_COMPLETE = 123,
    NPC_ANSWER = 124,
    NPC_SOUND = 125,
    NPC_SCENE = 126,
    NPC_NEXT = 127,
    NPC_EVENT_YES = 128,
    NPC_EVENT_REWARD = 129,
    NPC_EVENT_COMPLETE = 130,
    NPC_WAVE = 131,
};

class cNpcLexer : public cLexer
{
public:
    cNpcLexer(const char* text, uint32_t size) : cLexer(text, size)
    {
        AddKeyword("npc_telling", NPC_NPC_TELLING);
        AddKeyword("store", NPC_STORE);
        AddKeyword("warehouse", NPC_WAREHOUSE);
        AddKeyword("default", NPC_DEFAULT);
        AddKeyword("disjoint", NPC_DISJOINT);
        AddKeyword("guild", NPC_GUILD);
        AddKeyword("fortunetarot", NPC_FORTUNETAROT);
        AddKeyword("tarot", NPC_TAROT);
        AddKeyword("deal", NPC_DEAL);
        // Two spellings share one token, so a reader cannot tell "fortunespread" from "spread" by
        // type.
        AddKeyword("fortunespread", NPC_SPREAD);
        AddKeyword("spread", NPC_SPREAD);
        AddKeyword("quest", NPC_QUEST);
        AddKeyword("theme", NPC_THEME);
        AddKeyword("skillpreview", NPC_SKILLPREVIEW);
        AddKeyword("enhancereset", NPC_ENHANCERESET);
        AddKeyword("exchange", NPC_EXCHANGE);
        AddKeyword("eventreward", NPC_EVENTREWARD);
        AddKeyword("guildwarehouse", NPC_GUILDWAREHOUSE);
        AddKeyword("newbieguild", NPC_NEWBIEGUILD);
        AddKeyword("text", NPC_TEXT);
        AddKeyword("page", NPC_PAGE);
        AddKeyword("new", NPC_NEW);
        AddKeyword("play", NPC_PLAY);
        AddKeyword("complete", NPC_COMPLETE);
        AddKeyword("answer", NPC_ANSWER);
        AddKeyword("sound", NPC_SOUND);
        AddKeyword("scene", NPC_SCENE);
        AddKeyword("next", NPC_NEXT);
        // The event words are registered in capitals here and in small letters below, with the
        // same tokens; a mixed spelling such as "Event_Yes" has no entry of its own.
        AddKeyword("EVENT_YES", NPC_EVENT_YES);
        AddKeyword("EVENT_REWARD", NPC_EVENT_REWARD);
        AddKeyword("EVENT_COMPLETE", NPC_EVENT_COMPLETE);
        AddKeyword("event_yes", NPC_EVENT_YES);
        AddKeyword("event_reward", NPC_EVENT_REWARD);
        AddKeyword("event_complete", NPC_EVENT_COMPLETE);
        AddKeyword("wave", NPC_WAVE);
    }
};

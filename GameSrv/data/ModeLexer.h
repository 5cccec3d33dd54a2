/*
 * Gives the words of a mode file their token ids. The constructor registers each word with the
 * base lexer, whose GetToken result cModeAgent then switches on.
 */
#pragma once
// Lexer of the monster mode files.
#include "common/Lexer.h"

// These ids share one integer range with the lexer's own TOKEN_ values and appear in the same
// switch as TOKEN_END, so they must stay distinct from those and from each other.
enum eModeKeyword : std::int32_t
{
    MODE_HEADER = 100,
    MODE_MODE = 101,
    MODE_EFFECT = 102,
    MODE_SOUND = 103,
    MODE_SHUTDOOR = 104,
    MODE_DEATH = 105,
    MODE_DEATHMONSTER = 106,
    MODE_PORTAL = 107,
    MODE_ANTIROTATION = 108,
    MODE_APPLYBUFF = 109,
    MODE_GENMONSTER = 110,
    MODE_CALLMONSTER = 111,
    MODE_GENTOTEM = 112,
    MODE_GENGATHERING = 113,
    MODE_SPEECH = 114,
    MODE_MODESTATE = 115,
    MODE_AGGRO = 116,
    MODE_APPLYRES = 117,
    MODE_MODESKILL = 118,
    MODE_APPLYAURA = 119,
    MODE_MODEIMAGE = 120,
    MODE_MODECHANGE = 121,
    MODE_USESKILL = 122,
    MODE_IMMUNE = 123,
};

class cModeLexer : public cLexer
{
public:
    cModeLexer(const char* text, std::uint32_t size) : cLexer(text, size)
    {
        // Pairs each spelling with its id. A new keyword needs an enumerator, a row here and a
        // case in one of the cModeAgent readers; without the case, the block that contains it
        // fails to load.
        static constexpr struct
        {
            const char* text;
            std::int32_t id;
        } kKeywords[] = {
            {"Header", MODE_HEADER},           {"Mode", MODE_MODE},           {"effect", MODE_EFFECT},
            {"sound", MODE_SOUND},             {"shutdoor", MODE_SHUTDOOR},   {"death", MODE_DEATH},
            {"deathmonster", MODE_DEATHMONSTER}, {"portal", MODE_PORTAL},     {"antirotation", MODE_ANTIROTATION},
            {"applybuff", MODE_APPLYBUFF},     {"genmonster", MODE_GENMONSTER}, {"callmonster", MODE_CALLMONSTER},
            {"gentotem", MODE_GENTOTEM},       {"gengathering", MODE_GENGATHERING}, {"speech", MODE_SPEECH},
            {"modestate", MODE_MODESTATE},     {"aggro", MODE_AGGRO},         {"applyres", MODE_APPLYRES},
            {"modeskill", MODE_MODESKILL},     {"applyaura", MODE_APPLYAURA}, {"modeimage", MODE_MODEIMAGE},
            {"modechange", MODE_MODECHANGE},   {"useskill", MODE_USESKILL},   {"immune", MODE_IMMUNE},
        };
        for (const auto& keyword : kKeywords)
            AddKeyword(keyword.text, keyword.id);
    }
};
